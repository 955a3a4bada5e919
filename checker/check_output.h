// Writing a filled report: as text for people, or as one JSON document for editors and scripts.
#ifndef KVALE_CHECKER_CHECK_OUTPUT_H
#define KVALE_CHECKER_CHECK_OUTPUT_H

#include <stdio.h>

#include "checker/check_report.h"

void writeCheckText(FILE* out, const CheckReport* report);
void writeCheckJson(FILE* out, const CheckReport* report);
// The host service calls the module makes while it reads this configuration, one a line, named as
// the stand-in host's trace names them: `GetRCBool "key"`, `LCOpen`, `LCReadNextConfig "key"`.
void writeCheckQuestions(FILE* out, const CheckReport* report);

// A JSON string (any bytes give valid JSON), and "PREFIXfile": ..., "PREFIXline": ... of a place,
// for the parts of the output written elsewhere.
void writeJsonString(FILE* out, const char* text);
void writeJsonPlace(FILE* out, const CheckReport* report, CheckPlace at, const char* prefix);

// The module's long version answer ("kvale.dll: 0.70 - ..."), for both outputs.
const char* checkModuleVersion();

#endif
