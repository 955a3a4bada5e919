// The syntax of one binding line: "[modifier; press; click; double-click]" with anything before the
// first "[" and after the last "]" ignored.
#ifndef KVALE_MOUSE_BINDING_LINE_H
#define KVALE_MOUSE_BINDING_LINE_H

enum { BindingFieldCount = 4 };

// The four fields of an accepted line, each pointing into the parsed text. When the line has no
// fourth field, field[3] points at the same text as field[2].
struct BindingFields {
  char* field[BindingFieldCount];
};

// Why a line was skipped. The module itself skips without a word; the reason serves tools that
// explain a configuration. The last two come from the table's rules (binding_table_fill.h).
enum BindingSkip {
  BindingNotSkipped,
  BindingSkipNoOpenBracket,    // no '['
  BindingSkipNoCloseBracket,   // no ']' after the first '['
  BindingSkipFewFields,        // fewer than three fields (an empty or blank inside has none)
  BindingSkipEmptyModifier,    // field 1 is blank; the next three name fields 2 to 4
  BindingSkipEmptyPress,
  BindingSkipEmptyClick,
  BindingSkipEmptyDoubleClick,
  BindingSkipModifierTaken,    // an earlier line of the key holds the modifier
  BindingSkipNoMemory          // the entry could not be stored
};

// Parses a terminated line in place (it is cut and trimmed). 1 when the line is accepted: every
// field then is non-empty, trimmed and free of ';'. 0 when the line is to be skipped.
int parseBindingLine(char* line, BindingFields* out);

#endif
