// kvale-check and screen scaling: the module's read of kValeDpiAware, after every other key.
#ifndef KVALE_CHECKER_CHECK_SCALE_H
#define KVALE_CHECKER_CHECK_SCALE_H

#include "checker/check_place.h"
#include "config/config_text.h"

struct CheckScaleReport {
  int dpiAware;
  CheckPlace dpiAwareAt;  // line 0: the key is absent
};

struct CheckReport;
// The module's last read, into report->scale.
void checkScaleKey(CheckReport* report, const ConfigText* config);

#endif
