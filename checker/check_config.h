// The walk through a configuration: the same questions in the same order as the module's
// settings loader, answered from the text by the stand-in host's reader, with the module's own
// binding-table rules, work-area reading and normalisation.
#ifndef KVALE_CHECKER_CHECK_CONFIG_H
#define KVALE_CHECKER_CHECK_CONFIG_H

#include "checker/check_report.h"

// Fills `report` (which must be zeroed) for `config`. screens holds screenCount width/height
// pairs (at most CheckMaxScreens are used). `fileName` is kept as given.
void checkConfiguration(const ConfigText* config, const char* fileName, const int32_t* screens,
                        int screenCount, CheckReport* report);

// Frees what checkConfiguration allocated; the report is zeroed afterwards.
void releaseCheckReport(CheckReport* report);

#endif
