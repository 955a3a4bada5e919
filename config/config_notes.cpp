// The words for what the reader met, shared by the stand-in host and kvale-check.
#include <stdio.h>
#include <string.h>

#include "config/config_text.h"

// Turns the note at an index into one sentence in the caller's buffer. The note's kind picks the
// wording, and the text stored when the note was added fills its gap. The sentence leaves out the
// note's file and number, so a caller that wants to show the place takes them from the note. The
// result is 1 for an index that names a note, even when snprintf had to cut the sentence to size -
// 1 characters.
int configNoteText(const ConfigText* config, int index, char* buffer, int size) {
  if (buffer == NULL || size <= 0) return 0;
  // Emptied before the index is checked, so a caller that ignores the 0 still finds a terminated
  // string.
  buffer[0] = 0;
  if (config == NULL || index < 0 || index >= config->noteCount) return 0;
  const ConfigNote* note = &config->notes[index];
  const char* text = note->text;
  switch (note->kind) {
    case ConfigNoteIncludeUnreadable:
      snprintf(buffer, (size_t)size,
               "include \"%s\": the file cannot be read: its lines are left out", text);
      break;
    case ConfigNoteIncludeLoop:
      snprintf(buffer, (size_t)size,
               "include \"%s\": that file is already being read (an include loop): it is not read "
               "again", text);
      break;
    case ConfigNoteIncludeTooDeep:
      // The bound counts files open at once, the outermost one included.
      snprintf(buffer, (size_t)size,
               "include \"%s\": includes nest deeper than %d files (a loop through other names?): "
               "it is not read", text, (int)ConfigMaxIncludeDepth);
      break;
    case ConfigNoteReadLimit:
      snprintf(buffer, (size_t)size,
               "the configuration holds more than the host keeps: the lines from here on are left "
               "out");
      break;
    case ConfigNoteUnreadableExpression:
      snprintf(buffer, (size_t)size,
               "the expression \"%s\" cannot be read: the whole conditional up to its endif is left "
               "out", text);
      break;
    case ConfigNoteUndefinedName:
      snprintf(buffer, (size_t)size,
               "%s in the condition is set by no line before it: it reads as empty", text);
      break;
    case ConfigNoteNestedTooDeep:
      // Conditions and blocks share this note, which is added once per reading, so it must speak
      // for both.
      snprintf(buffer, (size_t)size,
               "conditions or blocks nest deeper than %d: deeper conditionals are left out, deeper "
               "blocks add no prefix", (int)ConfigMaxNesting);
      break;
    case ConfigNoteUnclosedIf:
      snprintf(buffer, (size_t)size,
               "this if has no endif: its conditional runs to the end of the configuration");
      break;
    case ConfigNoteIncludeVariable:
      // The stored name has no dollar signs; the format puts them back, so Root shows as $Root$.
      snprintf(buffer, (size_t)size,
               "$%s$ in the include's path is set by no line and no environment variable: it "
               "reads as empty", text);
      break;
    case ConfigNoteIncludeFoundAs:
      snprintf(buffer, (size_t)size,
               "include found as \"%s\": the letter case differs, as Windows allows", text);
      break;
    case ConfigNoteIncludeAmbiguous:
      snprintf(buffer, (size_t)size,
               "include: %s differ only in letter case, and Windows holds only one of them: the "
               "include is not read", text);
      break;
    case ConfigNoteFileFoundAs:
      snprintf(buffer, (size_t)size,
               "this file found as \"%s\": the letter case differs, as Windows allows", text);
      break;
    case ConfigNoteKeyRunsOn:
      // The text ends with the character that stopped the key: Port"80" is stored as Port" and its
      // last character is the quote. An empty text gives '?', since strlen - 1 would index outside
      // it.
      snprintf(buffer, (size_t)size,
               "the key %s runs into a %c without a blank: the line is no setting and is skipped",
               text, text[0] != 0 ? text[strlen(text) - 1] : '?');
      break;
    default:
      snprintf(buffer, (size_t)size, "note %d", note->kind);
      break;
  }
  return 1;
}
