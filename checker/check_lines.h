// The host's three line-reading services (host/lsapi_lines.h) served from a configuration text
// the way the stand-in host serves them, for the module's binding-table code inside the checker.
#ifndef KVALE_CHECKER_CHECK_LINES_H
#define KVALE_CHECKER_CHECK_LINES_H

#include "checker/check_report.h"

// Serves `config` from now on and records each call in `report`'s questions (either may be null).
void serveCheckLines(const ConfigText* config, CheckReport* report);

// The index in the configuration of the line the last LCReadNextConfig delivered (-1 before any).
int lastServedLine();

// Adds one question to the report.
void recordQuestion(CheckReport* report, int kind, const char* key);

#endif
