// A host configuration read the way the hosts of this shell family read theirs: `Key value` lines
// with comments, included files, variables, prefix blocks and conditions. Plain C++ without
// platform headers: the stand-in host's lsapi.dll answers its services from it, kvale-check reads
// with it, and it builds natively for the sanitizer tests and the fuzzer.
//
// Lines. Blank lines and lines whose first non-blank character is ';' are comments. The key is
// the first word; it ends at a blank or at one of  " ' [ ] ; $  and a line whose key ends at such
// a character instead of a blank is skipped. The value is the rest, trimmed; a ';' ends it unless
// it stands inside square brackets (they nest) or quotes (" or ', each pairing with its own kind).
// Keys are compared without regard to ASCII case. The first line of a key answers single lookups;
// the line cursor meets all of them in reading order.
//
// Structure, read in place as the lines come:
//   include PATH        the file is read right there (PATH: first token, variables expanded; a
//                       relative one is taken from the base folder). A file that cannot be read is
//                       skipped, one already being read (a loop) is not read again; both are noted.
//   Prefix / { ... }    a lone key followed by a line `{`: keys up to the matching `}` get the
//                       prefix in front; blocks nest; a stray `}` is ignored.
//   if EXPR / elseif EXPR / else / endif
//                       only the first branch whose expression is true counts; nested; an
//                       expression that cannot be read leaves out the whole conditional (see
//                       config_expr.h). These four words are never prefixed.
// Variables: in every value a lookup returns, $Name$ is replaced by the first token of the first
// line of key Name (itself expanded), else by the environment variable Name, else by nothing. A
// variable that refers back to itself makes the whole value empty. A '$' without a closing '$' is
// dropped.
//
// Bounds: a file larger than ConfigTextMaxBytes is not read; a physical line keeps at most
// ConfigLineMaxChars characters (the rest of it is ignored), and so does a key with its prefix and
// value; at most ConfigMaxLines lines are kept; includes nest at most ConfigMaxIncludeDepth files
// deep; all files together are read up to ConfigReadMaxBytes (or ConfigReadOptions.readLimit).
// Conditions and blocks nest at most ConfigMaxNesting deep (a conditional deeper is left out
// whole, a block deeper adds no prefix), expressions and variables at most ConfigMaxRecursion.
#ifndef KVALE_CONFIG_CONFIG_TEXT_H
#define KVALE_CONFIG_CONFIG_TEXT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ConfigTextMaxBytes = 1024 * 1024,
  ConfigLineMaxChars = 4095,
  ConfigMaxLines = 65536,
  ConfigKeyMaxChars = ConfigLineMaxChars,
  ConfigMaxIncludeDepth = 16,
  ConfigReadMaxBytes = 16 * 1024 * 1024,
  ConfigMaxNesting = 64,
  ConfigMaxRecursion = 32,
  ConfigNoteTextSize = 160,
  ConfigNameMaxChars = 63
};

// One line that a key stands on. Its text, kept in ConfigText.text, is the key (prefix included)
// followed by the original blanks and value: it runs from `start` for `length` characters, the key
// being the first `keyLength`; the value starts at `valueStart` for `valueLength` (0 when the key
// stands alone). `file` indexes ConfigText.files; `number` is the physical line there, from 1.
// `branch` is the innermost conditional branch the line sits in (ConfigText.branches), -1 if none;
// past the nesting bound, the branch of the outermost conditional left out there. An uncounted
// line always names a branch that did not count (one that found no room for its branch is not
// kept, and the read limit is noted).
// `keyHash` is configKeyHash of the key, taken when the line is kept, so that a lookup compares
// only the keys whose hash and length match. `nextInBucket` and `previousInBucket` chain the
// counted lines whose hashes share a bucket of ConfigText.buckets, in reading order (-1 at the
// ends); an uncounted line is in no chain.
typedef struct ConfigLine {
  int file;
  int number;
  int start;
  int length;
  int keyLength;
  int valueStart;
  int valueLength;
  int branch;
  unsigned keyHash;
  int nextInBucket;
  int previousInBucket;
} ConfigLine;

enum ConfigBranchKind { ConfigBranchIf, ConfigBranchElseIf, ConfigBranchElse };

// One branch of a conditional: where its `if`, `elseif` or `else` line stands, its expression
// (cut to fit), and whether its lines counted. `unreadable`: this branch's expression could not be
// read, so the whole conditional is left out. `parent` is the branch holding the conditional.
typedef struct ConfigBranch {
  int kind;
  int file;
  int number;
  int counted;
  int unreadable;
  int parent;
  char expression[ConfigNoteTextSize];
} ConfigBranch;

enum ConfigNoteKind {
  ConfigNoteIncludeUnreadable,  // the file cannot be opened or read, or is too large
  ConfigNoteIncludeLoop,        // the file is already being read
  ConfigNoteIncludeTooDeep,     // more than ConfigMaxIncludeDepth files deep
  ConfigNoteReadLimit,          // ConfigReadMaxBytes or ConfigMaxLines reached: the rest is left out
  ConfigNoteUnreadableExpression,
  ConfigNoteUndefinedName,      // a name in an expression that no line sets: read as empty
  ConfigNoteNestedTooDeep,      // conditions or blocks deeper than ConfigMaxNesting
  ConfigNoteUnclosedIf,         // an `if` without its `endif` by the end of reading
  ConfigNoteIncludeVariable,    // a variable in an include's path that nothing sets
  ConfigNoteKeyRunsOn,          // a key that runs into a reserved character: the line is skipped
  // From a reader of files with a path note (ConfigReadOptions::pathNote), such as the checker's
  // reading of a theme written for Windows on a file system that tells letter cases apart:
  ConfigNoteIncludeFoundAs,     // the include's file was found under its name in another case
  ConfigNoteIncludeAmbiguous,   // names that differ only in case: the include is not read
  ConfigNoteFileFoundAs         // the first file itself was found in another case (line 0)
};

// Something the reader met that a user should know of, at a line of a file. At most 1024 are kept,
// and beyond them the read limit's and the nesting bound's, which come once each. `text` holds the
// include's path, the expression, the name, or the key with the character it runs into, cut to
// fit.
typedef struct ConfigNote {
  int kind;
  int file;
  int number;
  char text[ConfigNoteTextSize];
} ConfigNote;

// Reads a file's bytes for the reader: 1 with a heap block (free()d by the reader) of *length
// bytes, 0 when the file cannot be read. Files larger than ConfigTextMaxBytes must be refused.
typedef int (*ConfigFileReader)(void* context, const char* path, char** bytes, size_t* length);
// After the reader of files was asked for `path`: ConfigNoteIncludeFoundAs (the path it read, as
// written but in the case found) or ConfigNoteIncludeAmbiguous (the names it could not choose
// between) with `text` filled, or -1 when it has nothing to say of the path.
typedef int (*ConfigPathNote)(void* context, const char* path, char* text, int size);
// The value of an environment variable, or null.
typedef const char* (*ConfigEnvironment)(void* context, const char* name);

typedef struct ConfigReadOptions {
  const char* baseFolder;       // relative include paths are taken from here; null or "": as given
  const char* const* settings;  // "Name=Value" lines that stand before the files, as a host's own
  int settingCount;
  ConfigFileReader readFile;    // null: the file system (a UTF-8 byte order mark is skipped)
  void* readContext;
  ConfigPathNote pathNote;      // null: none; asked with readContext
  ConfigEnvironment environment;  // null: the process's environment
  void* environmentContext;
  // The bytes all files together may bring, and the kept text may hold: 0 (or more than
  // ConfigReadMaxBytes) reads up to ConfigReadMaxBytes. A caller reading text it does not trust
  // may bound the work with less; the first file is read whole all the same.
  size_t readLimit;
} ConfigReadOptions;

typedef struct ConfigText {
  char* text;  // the kept lines' texts, terminated
  int textLength;
  int textCapacity;
  ConfigLine* lines;  // the lines that count, in reading order
  int lineCount;
  // The lookup's index: for each bucket (keyHash modulo bucketCount, a power of two) its first
  // and last counted line, -1 when empty. No buckets (null): lookups walk every line.
  int* buckets;
  int* bucketEnds;
  int bucketCount;
  ConfigLine* uncounted;  // lines in branches that did not count (their keys prefixed as well)
  int uncountedCount;
  char** files;  // every file read or tried, as named (joined to the base folder); index 0: the
  int fileCount; // first one read (or the settings given, when there are any)
  ConfigBranch* branches;
  int branchCount;
  ConfigNote* notes;
  int noteCount;
  ConfigEnvironment environment;
  void* environmentContext;
} ConfigText;

// A piece of text: not terminated.
typedef struct ConfigSpan {
  const char* chars;
  int length;
} ConfigSpan;

// Reads `length` bytes of `text` (zero bytes read as blanks) as the file `name` (null: ""), its
// includes through `options` (null: the defaults). Any previous content must have been freed.
// 1 = done; 0 = out of memory (config is then empty). A null text reads as an empty one.
int configTextParseWith(ConfigText* config, const char* text, size_t length, const char* name,
                        const ConfigReadOptions* options);
int configTextParse(ConfigText* config, const char* text, size_t length);
// As configTextParse with a C string, read up to ConfigTextMaxBytes characters.
int configTextParseString(ConfigText* config, const char* text);
// Reads a file and its includes. 1 = loaded; 0 = the file itself could not be read, is larger
// than ConfigTextMaxBytes, or memory ran out (config is then empty).
int configTextLoadFileWith(ConfigText* config, const char* path, const ConfigReadOptions* options);
int configTextLoadFile(ConfigText* config, const char* path);
void configTextFree(ConfigText* config);

// The file system reader that the defaults use.
int configReadFileBytes(void* context, const char* path, char** bytes, size_t* length);

// Index of the first line at or after `fromLine` whose key is `key`, or -1. A null key or one
// longer than ConfigKeyMaxChars matches nothing.
int configFindLine(const ConfigText* config, const char* key, int fromLine);
// The same for `length` characters of `key`.
int configFindKey(const ConfigText* config, const char* key, int length, int fromLine);
// A hash of `length` characters of `key` with ASCII letters folded to lower case: keys that are
// equal without regard to case have equal hashes.
unsigned configKeyHash(const char* key, int length);
// The hash of a key that continues one whose hash is `hash`: configKeyHash(a + b) is
// configKeyHashOn(configKeyHash(a), b), so a block's prefix is hashed once, not on every line.
unsigned configKeyHashOn(unsigned hash, const char* key, int length);

// The kept texts, as read (variables not expanded).
ConfigSpan configLineText(const ConfigText* config, int line);   // the whole line, key included
ConfigSpan configValueText(const ConfigText* config, int line);  // the value
ConfigSpan configFirstWord(const ConfigText* config, int line);  // first token, quotes removed
// The first token of a span, quotes removed.
ConfigSpan configFirstToken(ConfigSpan value);
// The file name of a line's file ("" when out of range).
const char* configFileName(const ConfigText* config, int file);

// Copies a span into buffer with a terminator, truncated to size - 1 characters. Writes nothing
// when buffer is null or size <= 0. Returns the number of characters copied.
int configCopySpan(ConfigSpan span, char* buffer, int size);

// What an expansion met: the first variable that nothing defines, the first that refers back to
// itself (or nests deeper than ConfigMaxRecursion, or needs too many replacements).
enum { ConfigExpandUndefined = 1, ConfigExpandRecursive = 2 };
typedef struct ConfigExpansion {
  int flags;
  char undefinedName[ConfigNameMaxChars + 1];
  char recursiveName[ConfigNameMaxChars + 1];
} ConfigExpansion;

// `span` with its variables expanded, into buffer (cut to size - 1, always terminated when
// size > 0). A recursive variable leaves the buffer empty. `found` may be null. Gives the length.
int configExpand(const ConfigText* config, ConfigSpan span, char* buffer, int size,
                 ConfigExpansion* found);

// --- the service answers, with variables expanded
// ifFound when the key is present and its first token is not false, off or no (any case);
// otherwise !ifFound.
int configReadBool(const ConfigText* config, const char* key, int ifFound);
// The first token as a decimal integer (optional sign); defaultValue when the key is absent or
// the token is not a number that fits an int.
int configReadInt(const ConfigText* config, const char* key, int defaultValue);
// The first token without quotes (configReadString) or the whole value (configReadLine), or
// defaultValue (null reads as "") when the key is absent, copied as configCopySpan does.
// 1 = the key was found; 0 = the default was given or nothing could be written.
int configReadString(const ConfigText* config, const char* key, char* buffer, int size,
                     const char* defaultValue);
int configReadLine(const ConfigText* config, const char* key, char* buffer, int size,
                   const char* defaultValue);
// What note `index` says, without its place, into buffer (cut to fit): 1, or 0 for no such note.
int configNoteText(const ConfigText* config, int index, char* buffer, int size);

// A line as the line cursor delivers it: its key and value, the value expanded.
int configDeliverLine(const ConfigText* config, int line, char* buffer, int size,
                      ConfigExpansion* found);
// LCReadNextConfig's step for a cursor standing at *nextLine: the next line of `key` from there,
// delivered into buffer, and the cursor moved past it. Gives that line's index, or -1 when no
// line of `key` is left (the cursor then stands at the end, so later reads find none).
int configReadNextLine(const ConfigText* config, const char* key, int* nextLine, char* buffer,
                       int size);

#ifdef __cplusplus
}
#endif

#endif
