// kvale-check and screen scaling: the /PERCENT of --monitor and --scale's value, the rounding of
// real pixels into the units of a host that is not DPI aware, and the scaled view: each
// monitor's rectangle and start work area in host units (the module's own normalisation on the
// host's view) beside real pixels, and the window, in pixels with kValeDpiAware.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "checker/check_config.h"

namespace {

std::string text(const WorkRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

struct SplitCase {
  const char* option;
  bool reads;
  const char* head;
  int percent;
};

const SplitCase SplitCases[] = {
    {"1920x1080", true, "1920x1080", 0},   {"1920x1080/150", true, "1920x1080", 150},
    {"800x600@-800,0/100", true, "800x600@-800,0", 100},
    {"800x600/500", true, "800x600", 500}, {"800x600/99", false, "", 0},
    {"800x600/501", false, "", 0},         {"800x600/", false, "", 0},
    {"800x600/150x", false, "", 0},        {"800x600/-150", false, "", 0},
};

TEST(CheckerScaleOption, SplitsThePercentage) {
  for (const SplitCase& c : SplitCases) {
    SCOPED_TRACE(c.option);
    char head[64];
    int percent = -1;
    ASSERT_EQ(c.reads ? 1 : 0, splitMonitorScale(c.option, head, sizeof head, &percent));
    if (!c.reads) continue;
    EXPECT_STREQ(c.head, head);
    EXPECT_EQ(c.percent, percent);
  }
  char small[4];
  int percent;
  EXPECT_EQ(0, splitMonitorScale("1920x1080/150", small, sizeof small, &percent));
  EXPECT_EQ(125, readScalePercent("125"));
  EXPECT_EQ(0, readScalePercent("1000"));
  EXPECT_EQ(0, readScalePercent(""));
}

// To the nearest, halves away from zero, negative coordinates as positive ones.
TEST(CheckerScaleOption, RoundsIntoHostUnitsAndBack) {
  EXPECT_EQ(1280, toHostUnits(1920, 150));
  EXPECT_EQ(683, toHostUnits(1024, 150));
  EXPECT_EQ(-683, toHostUnits(-1024, 150));
  EXPECT_EQ(960, toHostUnits(1920, 200));
  EXPECT_EQ(1536, toHostUnits(1920, 125));
  EXPECT_EQ(1035, toPixels(690, 150));
  EXPECT_EQ(-1035, toPixels(-690, 150));
}

class CheckerScale : public ::testing::Test {
 protected:
  void TearDown() override {
    releaseCheckReport(&report);
    configTextFree(&config);
  }

  void check(const std::string& configuration, int percent,
             std::vector<const char*> options = {}) {
    ASSERT_EQ(1, configTextParseString(&config, configuration.c_str()));
    CheckMonitorReport monitors = {};
    CheckScaleReport scale = {};
    scale.shown = 1;
    scale.percent = percent;
    char problem[CheckMonitorProblemSize];
    for (const char* option : options) {
      char head[64];
      int each;
      WorkRect rect;
      int placed;
      ASSERT_EQ(1, splitMonitorScale(option, head, sizeof head, &each));
      ASSERT_EQ(1, readMonitorOption(head, &rect, &placed));
      scale.monitorPercent[monitors.given] = each;
      ASSERT_EQ(1, addMonitorOption(&monitors, rect, placed, problem, sizeof problem)) << problem;
    }
    report.monitors = monitors;
    report.scale = scale;
    const int32_t screens[] = {1920, 1080};
    checkConfiguration(&config, "test.rc", screens, 1, &report);
  }

  std::string written() {
    char buffer[8192] = {0};
    FILE* out = fmemopen(buffer, sizeof buffer - 1, "w");
    writeCheckScaleText(out, &report);
    fclose(out);
    return buffer;
  }

  ConfigText config = {};
  CheckReport report = {};
};

// One screen of 1920 x 1080 (the --screen size) at each scale: 30 host units off the bottom.
struct ScaleCase {
  int percent;
  const char* host;
  const char* hostWork;
  const char* pixelWork;
};

const ScaleCase ScaleCases[] = {
    {100, "(0,0,1920,1080)", "(0,0,1920,1050)", "(0,0,1920,1050)"},
    {150, "(0,0,1280,720)", "(0,0,1280,690)", "(0,0,1920,1035)"},
    {200, "(0,0,960,540)", "(0,0,960,510)", "(0,0,1920,1020)"},
    {125, "(0,0,1536,864)", "(0,0,1536,834)", "(0,0,1920,1043)"},
};

TEST_F(CheckerScale, OneScreenAtEachScale) {
  for (const ScaleCase& c : ScaleCases) {
    SCOPED_TRACE(c.percent);
    TearDown();
    config = {};
    report = {};
    check("kValeWorkArea 0 0 0 -30\nkValeDpiAware\n", c.percent);
    const CheckScaleReport& s = report.scale;
    ASSERT_EQ(1, s.numbered);
    EXPECT_EQ(c.percent, s.scaleOf[1]);
    EXPECT_EQ(c.host, text(s.hostRect[1]));
    EXPECT_EQ("(0,0,1920,1080)", text(s.pixelRect[1]));
    EXPECT_EQ(c.hostWork, text(s.hostWork[1]));
    EXPECT_EQ(c.pixelWork, text(s.pixelWork[1]));
    EXPECT_EQ(1, s.dpiAware);
    EXPECT_EQ(2, s.dpiAwareAt.line);
  }
}

// Two monitors at their own scales, the second left of the primary: each area counts in the
// host's view of its own monitor; the window spans both, in pixels with the key, in host units
// (stretched) without it.
TEST_F(CheckerScale, TwoMonitorsAtTheirOwnScales) {
  const char* options[] = {"1920x1080/150", "2560x1440@-2560,0/200"};
  check("kValeAllMonitors\nkValeWorkArea 0 0 0 -30\nkValeWorkArea2 0 0 40 0\nkValeDpiAware\n",
        100, {options[0], options[1]});
  const CheckScaleReport& s = report.scale;
  ASSERT_EQ(2, s.numbered);
  EXPECT_EQ(200, s.scaleOf[2]);
  EXPECT_EQ("(-1280,0,0,720)", text(s.hostRect[2]));
  EXPECT_EQ("(-1280,40,0,720)", text(s.hostWork[2]));
  EXPECT_EQ("(-2560,80,0,1440)", text(s.pixelWork[2]));
  EXPECT_EQ("(0,0,1280,690)", text(s.hostWork[1]));
  EXPECT_EQ("(-2560,0,1920,1440)", text(s.pixelWindow));
  std::string out = written();
  EXPECT_NE(std::string::npos, out.find("monitor 2 at 200 %: (-1280, 0, 0, 720) | (-2560, 0, 0, 1440)"))
      << out;
  EXPECT_NE(std::string::npos, out.find("window (-2560, 0, 1920, 1440) in real pixels")) << out;
}

TEST_F(CheckerScale, KeyOffTheWindowIsStretched) {
  check("kValeWorkArea 0 0 0 -30\n", 150);
  EXPECT_EQ(0, report.scale.dpiAware);
  std::string out = written();
  EXPECT_NE(std::string::npos,
            out.find("window (0, 0, 1280, 720) in host units, stretched by the system to "
                     "(0, 0, 1920, 1080) (kValeDpiAware off)"))
      << out;
}

// The picture at a scale: the area drawn is the module's at that scale, in real pixels (30 host
// units off the bottom are 45 pixels at 150 %), and every size is labelled in both units.
TEST_F(CheckerScale, PictureLabelsBothUnits) {
  const char* options[] = {"1920x1080/150", "1280x1024@-1280,0"};
  check("kValeWorkArea 0 0 0 -30\nkValeWorkArea2 0 0 40 0\nkValeDpiAware\n", 100,
        {options[0], options[1]});
  FILE* file = tmpfile();
  ASSERT_NE(nullptr, file);
  writeMonitorPicture(file, &report.monitors, &report.scale);
  std::string svg;
  rewind(file);
  char buffer[4096];
  size_t read;
  while ((read = fread(buffer, 1, sizeof buffer, file)) > 0) svg.append(buffer, read);
  fclose(file);
  EXPECT_NE(std::string::npos,
            svg.find("<rect class=\"work\" data-number=\"1\" x=\"0\" y=\"0\" width=\"1920\" "
                     "height=\"1035\""))
      << svg;
  for (const char* label : {">1920x1080 px, the primary<", ">1280x720 host units at 150 %<",
                            ">45 px = 30 units<", ">1280x1024 host units at 100 %<",
                            ">40 px = 40 units<", ">px: real pixels; units: a host that is not DPI aware<"}) {
    EXPECT_NE(std::string::npos, svg.find(label)) << label << "\n" << svg;
  }
  // Without a scale the labels stay in one unit.
  file = tmpfile();
  ASSERT_NE(nullptr, file);
  writeMonitorPicture(file, &report.monitors, nullptr);
  rewind(file);
  svg.clear();
  while ((read = fread(buffer, 1, sizeof buffer, file)) > 0) svg.append(buffer, read);
  fclose(file);
  EXPECT_EQ(std::string::npos, svg.find("host units")) << svg;
  EXPECT_NE(std::string::npos, svg.find(">1920x1080, the primary<")) << svg;
}

// Without --scale or a /PERCENT nothing of this is shown.
TEST_F(CheckerScale, NotAskedNotShown) {
  ASSERT_EQ(1, configTextParseString(&config, "kValeDpiAware\n"));
  const int32_t screens[] = {1920, 1080};
  checkConfiguration(&config, "test.rc", screens, 1, &report);
  EXPECT_EQ(1, report.scale.dpiAware);
  EXPECT_EQ("", written());
}

}  // namespace
