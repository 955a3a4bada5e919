// A skipped binding line explained: what its inside was read as, its fields, and the form that
// works for its key, with the key's own meaning of the fields (the wheel's differ).
#ifndef KVALE_CHECKER_CHECK_BINDING_FORM_H
#define KVALE_CHECKER_CHECK_BINDING_FORM_H

#include "config/config_text.h"
#include "mouse/binding_line.h"

// A delivered binding line fits a line of the configuration.
enum { CheckFormTextSize = 80, CheckBindingLineSize = ConfigLineMaxChars + 1 };

// A line as the binding-line rules read it, up to the fields.
struct CheckBindingRead {
  int hasInside;           // 0: no [ or no ] after it
  char inside[CheckBindingLineSize];  // the inside, trimmed
  int fieldCount;          // runs of the inside, at most BindingFieldCount
  char* field[BindingFieldCount];  // each trimmed, pointing into `split`
  char split[CheckBindingLineSize];
};

// 1 for the skips that come from the line's form (brackets, fields), which the read explains.
int isFormSkip(int skip);

// Reads `line` (terminated) as the module's binding-line rules do.
void readBindingInside(const char* line, CheckBindingRead* read);

// "*kValeMButton1 [MODIFIER; PRESS; CLICK; DOUBLECLICK]" for the source's key.
void bindingFormText(int source, char* buffer, int size);
// "*kValeMButton1 [.none; !Popup; !About]": a line of that form.
void bindingExampleText(int source, char* buffer, int size);
// What the form's fields mean for the source.
const char* bindingFieldsMeaning(int source);

#endif
