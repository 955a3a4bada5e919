// The expressions of `if` and `elseif` lines: numbers, quoted strings, true and false, names of
// settings, defined(Name), parentheses, not, and, or, = <> < <= > >= and + - * /.
//
// A name gives its setting's value read as a number when it is one, as a truth value when it is
// true, false, on, off, yes or no, else as a string; a name that no line sets reads as an empty
// string. `=` and `<>` compare as numbers when both sides are numbers (or truth values), as truth
// values when one side is one, else as strings; `<` and the others compare numbers, or strings
// when either side is none. Strings compare without regard to ASCII case. Arithmetic needs
// numbers. A truth is taken from a number (not 0), a string (not empty, and not false, off, no or
// a number that is 0) or a truth value.
//
// An expression cannot be read when it does not fit this grammar, nests deeper than
// ConfigMaxRecursion, divides by zero, does arithmetic on a string, or leaves text after it.
#ifndef KVALE_CONFIG_CONFIG_EXPR_H
#define KVALE_CONFIG_CONFIG_EXPR_H

// The value of setting `name` (length characters) into buffer (cut to size - 1, terminated):
// 1 when a line sets it, else 0.
typedef int (*ConfigNameValue)(void* context, const char* name, int length, char* buffer,
                               int size);

enum { ConfigExprFalse = 0, ConfigExprTrue = 1, ConfigExprUnreadable = -1 };

// Evaluates `length` characters of `text`. The first name that no line sets is copied into
// undefinedName (nameSize bytes, may be 0) when there is one.
int configEvaluate(const char* text, int length, ConfigNameValue valueOf, void* context,
                   char* undefinedName, int nameSize);

#endif
