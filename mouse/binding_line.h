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

// Parses a terminated line in place (it is cut and trimmed). 1 when the line is accepted: every
// field then is non-empty, trimmed and free of ';'. 0 when the line is to be skipped.
int parseBindingLine(char* line, BindingFields* out);

#endif
