// kvale-check for several monitors: the --monitor layout and its refusals, each monitor's number
// and work area, the window with kValeAllMonitors, the warning for a kValeWorkAreaN without
// monitor N, and the SVG picture read back rectangle by rectangle.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "checker/check_config.h"

namespace {

std::string text(const WorkRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

struct OptionCase {
  const char* option;
  bool reads;
  WorkRect rect;
  int placed;
};

const OptionCase OptionCases[] = {
    {"1024x768", true, {0, 0, 1024, 768}, 0},
    {"800X600@-800,0", true, {-800, 0, 0, 600}, 1},
    {"800x600@0,-600", true, {0, -600, 800, 0}, 1},
    {"800x600@", false, {}, 0},
    {"800x600@5", false, {}, 0},
    {"800x600@5,6,", false, {}, 0},
    {"0x600", false, {}, 0},
    {"800", false, {}, 0},
    {"800x600x", false, {}, 0},
    {"x600", false, {}, 0},
    {"2000000x600", false, {}, 0},
};

TEST(CheckerMonitorOption, ReadsSizeAndPlace) {
  for (const OptionCase& c : OptionCases) {
    SCOPED_TRACE(c.option);
    WorkRect rect = {-1, -1, -1, -1};
    int placed = -1;
    ASSERT_EQ(c.reads ? 1 : 0, readMonitorOption(c.option, &rect, &placed));
    if (!c.reads) continue;
    EXPECT_EQ(text(c.rect), text(rect));
    EXPECT_EQ(c.placed, placed);
  }
}

// Each list of options: the layout it gives, or the refusal (then exit 2 in the program).
struct LayoutCase {
  std::vector<const char*> options;
  std::vector<std::string> rects;  // empty: the last option is refused
  const char* problem;
};

const LayoutCase LayoutCases[] = {
    {{"1024x768", "800x600", "640x480"}, {"(0,0,1024,768)", "(1024,0,1824,600)", "(1824,0,2464,480)"}, ""},
    {{"1024x768", "800x600@-800,0", "640x480"},
     {"(0,0,1024,768)", "(-800,0,0,600)", "(1024,0,1664,480)"}, ""},
    {{"1024x768", "800x600@1024,0"}, {"(0,0,1024,768)", "(1024,0,1824,600)"}, ""},  // touching
    {{"1024x768", "800x600@1023,0"}, {}, "monitor 800x600@1023,0 overlaps monitor 1024x768@0,0"},
    {{"1024x768", "800x600@-800,0", "100x100@-50,599"}, {},
     "monitor 100x100@-50,599 overlaps monitor 1024x768@0,0"},
    {{"1024x768@0,1"}, {}, "the first --monitor is the primary, at 0,0"},
};

TEST(CheckerMonitorOption, LayoutsAndRefusals) {
  for (const LayoutCase& c : LayoutCases) {
    CheckMonitorReport monitors = {};
    bool refused = false;
    char problem[CheckMonitorProblemSize] = "";
    for (const char* option : c.options) {
      SCOPED_TRACE(option);
      WorkRect rect;
      int placed;
      ASSERT_EQ(1, readMonitorOption(option, &rect, &placed));
      if (!addMonitorOption(&monitors, rect, placed, problem, sizeof problem)) {
        refused = true;
        break;
      }
    }
    EXPECT_EQ(c.rects.empty(), refused) << c.options[0];
    EXPECT_STREQ(c.problem, problem);
    std::vector<std::string> got;
    for (int i = 0; i < monitors.given; ++i) got.push_back(text(monitors.rects[i]));
    if (!refused) EXPECT_EQ(c.rects, got);
  }
  CheckMonitorReport full = {};
  char problem[CheckMonitorProblemSize];
  for (int i = 0; i < CheckMaxMonitors; ++i) {
    ASSERT_EQ(1, addMonitorOption(&full, {0, 0, 10, 10}, 0, problem, sizeof problem));
  }
  EXPECT_EQ(0, addMonitorOption(&full, {0, 0, 10, 10}, 0, problem, sizeof problem));
}

class CheckerMonitors : public ::testing::Test {
 protected:
  void TearDown() override {
    releaseCheckReport(&report);
    configTextFree(&config);
  }

  void check(const std::string& configuration, std::vector<const char*> options) {
    ASSERT_EQ(1, configTextParseString(&config, configuration.c_str()));
    CheckMonitorReport monitors = {};
    char problem[CheckMonitorProblemSize];
    for (const char* option : options) {
      WorkRect rect;
      int placed;
      ASSERT_EQ(1, readMonitorOption(option, &rect, &placed));
      ASSERT_EQ(1, addMonitorOption(&monitors, rect, placed, problem, sizeof problem)) << problem;
    }
    report.monitors = monitors;
    const int32_t screens[] = {1024, 768};
    checkConfiguration(&config, "test.rc", screens, 1, &report);
  }

  std::string workArea(int number) const { return text(report.monitors.work[number]); }
  std::string monitorRect(int number) const {
    return text(report.monitors.rects[report.monitors.order[number - 1]]);
  }

  ConfigText config = {};
  CheckReport report = {};
};

const char LaptopConfig[] =
    "kValeAllMonitors on\n"
    "kValeWorkArea 0 0 0 -30\n"
    "kValeWorkArea2 0 0 0 -40\n"
    "kValeWorkArea3 50 -50 .none 900\n"
    "kValeWorkArea5 0 0 20 0\n";

// Given primary, right, left: 2 is the left one, 3 the right one; each area counted from its own
// monitor's edges; the window covers them all.
TEST_F(CheckerMonitors, NumbersWorkAreasWindowAndWarning) {
  check(LaptopConfig, {"1024x768", "1280x1024", "800x600@-800,0"});
  const CheckMonitorReport& m = report.monitors;
  ASSERT_EQ(1, m.shown);
  ASSERT_EQ(3, m.numbered);
  EXPECT_EQ("(0,0,1024,768)", monitorRect(1));
  EXPECT_EQ("(-800,0,0,600)", monitorRect(2));
  EXPECT_EQ("(1024,0,2304,1024)", monitorRect(3));
  EXPECT_EQ("(0,0,1024,738)", workArea(1));
  EXPECT_EQ("(-800,0,0,560)", workArea(2));
  EXPECT_EQ("(1074,0,2254,900)", workArea(3));
  EXPECT_EQ("(-800,0,2304,1024)", text(m.window));
  ASSERT_EQ(1, report.warningCount);
  EXPECT_EQ(5, report.warnings[0].at.line);
  EXPECT_NE(nullptr, strstr(report.warnings[0].text, "no monitor 5 is given"));
}

// Without kValeAllMonitors the window is the primary's; a monitor without its key keeps its whole
// rectangle; an area that comes out as the whole monitor is no custom area.
TEST_F(CheckerMonitors, WithoutTheWindowOverAllAndWithoutKeys) {
  check("kValeWorkArea2 0,0,0,0\n", {"1024x768", "800x600", "640x480"});
  const CheckMonitorReport& m = report.monitors;
  EXPECT_EQ("(0,0,1024,768)", text(m.window));
  EXPECT_EQ(0, m.custom[2]);
  EXPECT_EQ("(1024,0,1824,600)", workArea(2));
  EXPECT_EQ(0, m.custom[3]);
  EXPECT_EQ("(1824,0,2464,480)", workArea(3));
  EXPECT_EQ(0, report.warningCount);
}

// No --monitor: a key for several monitors still shows the layout of the first screen alone, and
// warns; without such a key nothing is shown (the golden outputs hold the rest).
TEST_F(CheckerMonitors, NoMonitorGiven) {
  check("kValeWorkArea2 10\n", {});
  EXPECT_EQ(1, report.monitors.shown);
  EXPECT_EQ(1, report.monitors.numbered);
  EXPECT_EQ(1, report.warningCount);
  releaseCheckReport(&report);
  configTextFree(&config);
  check("kValeWorkArea 10\n", {});
  EXPECT_EQ(0, report.monitors.shown);
}

// --- the picture, read back

struct SvgRect {
  std::string kind;
  int number;
  WorkRect rect;
};

std::vector<SvgRect> svgRects(const std::string& svg) {
  std::vector<SvgRect> rects;
  std::regex element("<rect ([^>]*)/>");
  std::regex attribute("([a-z-]+)=\"([^\"]*)\"");
  for (std::sregex_iterator it(svg.begin(), svg.end(), element), end; it != end; ++it) {
    std::map<std::string, std::string> attributes;
    std::string inside = (*it)[1];
    for (std::sregex_iterator a(inside.begin(), inside.end(), attribute); a != end; ++a) {
      attributes[(*a)[1]] = (*a)[2];
    }
    int x = std::stoi(attributes["x"]), y = std::stoi(attributes["y"]);
    rects.push_back({attributes["class"], std::stoi(attributes["data-number"]),
                     {x, y, x + std::stoi(attributes["width"]), y + std::stoi(attributes["height"])}});
  }
  return rects;
}

std::string picture(const CheckMonitorReport& monitors) {
  FILE* file = tmpfile();
  if (file == nullptr) return "";
  writeMonitorPicture(file, &monitors, 0);
  std::string svg;
  rewind(file);
  char buffer[4096];
  size_t read;
  while ((read = fread(buffer, 1, sizeof buffer, file)) > 0) svg.append(buffer, read);
  fclose(file);
  return svg;
}

int64_t area(const WorkRect& r) { return (int64_t)(r.right - r.left) * (r.bottom - r.top); }
bool inside(const WorkRect& inner, const WorkRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
bool apart(const WorkRect& a, const WorkRect& b) {
  return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

// Every monitor to scale where it stands, its work area as the report has it, and free strips
// that lie inside the monitor, apart from the work area and from each other, and fill the rest.
TEST_F(CheckerMonitors, PictureHoldsMonitorsWorkAreasAndFreeStrips) {
  check(LaptopConfig, {"1024x768", "1280x1024", "800x600@-800,0"});
  std::string svg = picture(report.monitors);
  ASSERT_NE(std::string::npos, svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\""));
  ASSERT_NE(std::string::npos, svg.find("</svg>"));
  std::vector<SvgRect> rects = svgRects(svg);
  for (int number = 1; number <= 3; ++number) {
    SCOPED_TRACE(number);
    const WorkRect& monitor = report.monitors.rects[report.monitors.order[number - 1]];
    std::vector<WorkRect> monitors, works, strips;
    for (const SvgRect& r : rects) {
      if (r.number != number) continue;
      if (r.kind == "monitor") monitors.push_back(r.rect);
      if (r.kind == "work") works.push_back(r.rect);
      if (r.kind == "free") strips.push_back(r.rect);
    }
    ASSERT_EQ(1u, monitors.size());
    ASSERT_EQ(1u, works.size());
    EXPECT_EQ(text(monitor), text(monitors[0]));
    EXPECT_EQ(workArea(number), text(works[0]));
    int64_t free = 0;
    for (size_t i = 0; i < strips.size(); ++i) {
      EXPECT_TRUE(inside(strips[i], monitor)) << text(strips[i]);
      EXPECT_TRUE(apart(strips[i], works[0])) << text(strips[i]);
      for (size_t j = 0; j < i; ++j) EXPECT_TRUE(apart(strips[i], strips[j]));
      free += area(strips[i]);
    }
    EXPECT_EQ(area(monitor) - area(works[0]), free);
    // The number is written at the monitor's middle.
    std::string label = "data-number=\"" + std::to_string(number) + "\" x=\"" +
                        std::to_string((monitor.left + monitor.right) / 2) + "\"";
    EXPECT_NE(std::string::npos, svg.find("<text class=\"number\" " + label)) << label;
  }
  // Monitor 1's strip is the 30 pixels at its bottom, 2's the 40 at its bottom, 3's two side
  // strips and one below 900.
  int strips = 0;
  for (const SvgRect& r : rects) strips += r.kind == "free";
  EXPECT_EQ(1 + 1 + 3, strips);
  int windows = 0;
  for (const SvgRect& r : rects) {
    if (r.kind != "window") continue;
    ++windows;
    EXPECT_EQ("(-800,0,2304,1024)", text(r.rect));
  }
  EXPECT_EQ(1, windows);
}

}  // namespace
