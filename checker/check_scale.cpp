#include "checker/check_scale.h"

#include "checker/check_lines.h"
#include "checker/check_report.h"
#include "module/setting_keys.h"

void checkScaleKey(CheckReport* report, const ConfigText* config) {
  recordQuestion(report, AskBool, KeyDpiAware);
  report->scale.dpiAware = configReadBool(config, KeyDpiAware, 1);
  CheckPlace at = {0, 0};
  int index = configFindLine(config, KeyDpiAware, 0);
  if (index >= 0) {
    at.file = config->lines[index].file;
    at.line = config->lines[index].number;
  }
  report->scale.dpiAwareAt = at;
}
