/*
 * Evaluates a condition written as text to 0 or 1, or to ConfigExprUnreadable when it cannot be
 * read. Each precedence level has a function that calls the next tighter one, from parseOr through
 * comparisons and arithmetic down to parsePrimary, which returns to parseOr for parentheses. They
 * compute values while they read and share one Parser: the position, the nesting depth, the pool
 * for looked-up texts and a failure flag that is not cleared again. Text values are pointers, so
 * the expression and the pool have to outlive them.
 */
#include "config/config_expr.h"

#include <stdlib.h>
#include <string.h>

#include "config/config_text.h"

namespace {

enum ValueKind { ValueNumber, ValueTruth, ValueText };

// A string value points into the expression or into the evaluation's pool.
struct Value {
  // Tells which fields count: number, truth, or chars with length. The others hold 0 or an empty
  // text.
  int kind;
  double number;
  int truth;
  const char* chars;
  // Needed because a text that points into the expression has no terminator of its own.
  int length;
};

// Room for all the values looked up in one evaluation, each with its terminator.
enum { PoolSize = 16384 };

struct Parser {
  const char* at;
  const char* end;
  // Open levels of parentheses, minus signs and "not" together. The bound protects the stack from
  // a deeply nested expression.
  int depth;
  int failed;
  ConfigNameValue valueOf;
  void* context;
  // Receives the first name that had no value, cut to nameSize - 1 characters. It belongs to the
  // caller.
  char* undefinedName;
  int nameSize;
  char pool[PoolSize];
  int poolUsed;
};

// A line feed is not a blank here, so one outside quotes makes the expression unreadable.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c) { return isNameStart(c) || isDigit(c) || c == '.'; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// Ignores ASCII case in chars alone, so word has to be given in lower case. The lengths have to
// agree too: "no" does not match "not".
bool sameWord(const char* chars, int length, const char* word) {
  int i = 0;
  for (; i < length; ++i) {
    if (word[i] == 0 || lowerAscii(chars[i]) != word[i]) return false;
  }
  return word[i] == 0;
}

// Orders two texts without regard to ASCII case. When one is the beginning of the other, the
// shorter comes first.
int compareText(const char* a, int aLength, const char* b, int bLength) {
  int shorter = aLength < bLength ? aLength : bLength;
  for (int i = 0; i < shorter; ++i) {
    char x = lowerAscii(a[i]), y = lowerAscii(b[i]);
    if (x != y) return (unsigned char)x < (unsigned char)y ? -1 : 1;
  }
  return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

// A whole text (blanks around it allowed) as a number: digits with an optional sign and fraction.
bool textNumber(const char* chars, int length, double* number) {
  int i = 0;
  while (i < length && isBlank(chars[i])) ++i;
  while (length > i && isBlank(chars[length - 1])) --length;
  bool negative = false;
  if (i < length && (chars[i] == '+' || chars[i] == '-')) negative = chars[i++] == '-';
  // At least one digit has to stand before the point: "12." is a number, ".5" is not. An exponent
  // is not read either, so "1e5" stays a text. *number is left alone on failure.
  if (i == length || !isDigit(chars[i])) return false;
  double value = 0;
  while (i < length && isDigit(chars[i])) value = value * 10 + (chars[i++] - '0');
  if (i < length && chars[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < length && isDigit(chars[i])) {
      // "2.5" becomes 2 + 5 * 0.1; each further digit weighs a tenth of the one before.
      value += (chars[i++] - '0') * scale;
      scale /= 10;
    }
  }
  if (i != length) return false;
  *number = negative ? -value : value;
  return true;
}

// Fails just for a text that does not read as a number; a truth value counts as 1 or 0.
bool toNumber(const Value& v, double* number) {
  if (v.kind == ValueNumber) {
    *number = v.number;
    return true;
  }
  if (v.kind == ValueTruth) {
    *number = v.truth ? 1 : 0;
    return true;
  }
  return textNumber(v.chars, v.length, number);
}

int toTruth(const Value& v) {
  if (v.kind == ValueNumber) return v.number != 0;
  if (v.kind == ValueTruth) return v.truth;
  double number;
  // Numbers are tried before words, so the text "0.0" is false. An empty text and the words false,
  // off and no are false as well, and any other text is true.
  if (textNumber(v.chars, v.length, &number)) return number != 0;
  if (v.length == 0) return 0;
  return !(sameWord(v.chars, v.length, "false") || sameWord(v.chars, v.length, "off") ||
           sameWord(v.chars, v.length, "no"));
}

Value numberValue(double number) {
  Value v = {ValueNumber, number, 0, "", 0};
  return v;
}

Value truthValue(int truth) {
  Value v = {ValueTruth, 0, truth ? 1 : 0, "", 0};
  return v;
}

Value textValue(const char* chars, int length) {
  Value v = {ValueText, 0, 0, chars, length};
  return v;
}

// A setting's text read as a number, a truth value or a string.
Value settingValue(const char* chars, int length) {
  double number;
  // Runs on looked-up values, not on quoted text: a setting of on becomes a truth value, while
  // "on" in quotes stays a text.
  if (textNumber(chars, length, &number)) return numberValue(number);
  if (sameWord(chars, length, "true") || sameWord(chars, length, "on") ||
      sameWord(chars, length, "yes")) {
    return truthValue(1);
  }
  if (sameWord(chars, length, "false") || sameWord(chars, length, "off") ||
      sameWord(chars, length, "no")) {
    return truthValue(0);
  }
  return textValue(chars, length);
}

void skipBlanks(Parser* p) {
  while (p->at < p->end && isBlank(*p->at)) ++p->at;
}

// Gives a placeholder so that callers can return at once. Its value does not matter, because
// configEvaluate looks at the flag first.
Value fail(Parser* p) {
  p->failed = 1;
  return truthValue(0);
}

// Takes `op` when it stands next (blanks skipped before it).
bool takeOperator(Parser* p, const char* op) {
  skipBlanks(p);
  int length = 0;
  for (; op[length] != 0; ++length) {
    // The length is tested before the character is read, since the expression need not end with a
    // terminator. On a mismatch just the blanks have been consumed.
    if (p->end - p->at <= length || p->at[length] != op[length]) return false;
  }
  p->at += length;
  return true;
}

// Takes the keyword `word` when it stands next as a whole name.
bool takeKeyword(Parser* p, const char* word) {
  skipBlanks(p);
  const char* name = p->at;
  while (name < p->end && isNameChar(*name)) ++name;
  if (!sameWord(p->at, (int)(name - p->at), word)) return false;
  p->at = name;
  return true;
}

// Declared ahead because parsePrimary needs it for parentheses.
Value parseOr(Parser* p);

Value parseName(Parser* p) {
  const char* name = p->at;
  while (p->at < p->end && isNameChar(*p->at)) ++p->at;
  int length = (int)(p->at - name);
  if (sameWord(name, length, "true")) return truthValue(1);
  if (sameWord(name, length, "false")) return truthValue(0);
  // "defined" has to be followed by a name in parentheses, so a setting with that name cannot be
  // read by itself.
  if (sameWord(name, length, "defined")) {
    if (!takeOperator(p, "(")) return fail(p);
    skipBlanks(p);
    const char* asked = p->at;
    if (asked == p->end || !isNameStart(*asked)) return fail(p);
    while (p->at < p->end && isNameChar(*p->at)) ++p->at;
    int askedLength = (int)(p->at - asked);
    if (!takeOperator(p, ")")) return fail(p);
    // The question is whether the name exists, not what it holds, so one byte will do. The
    // callback has to respect the size it is given. A missing name is not reported in
    // undefinedName here.
    char none[1];
    return truthValue(p->valueOf(p->context, asked, askedLength, none, 1));
  }
  // The callback writes straight into the rest of the pool and has to end its text with 0 within
  // room, as strlen reads it below.
  int room = PoolSize - p->poolUsed;
  if (room < 1) return fail(p);
  char* value = p->pool + p->poolUsed;
  if (!p->valueOf(p->context, name, length, value, room)) {
    // An empty undefinedName means that none was stored yet, so the first missing name is the one
    // kept.
    if (p->nameSize > 0 && p->undefinedName[0] == 0) {
      int copied = length < p->nameSize - 1 ? length : p->nameSize - 1;
      memcpy(p->undefinedName, name, (size_t)copied);
      p->undefinedName[copied] = 0;
    }
    // A missing name is not a failure: it counts as an empty text, which is false as a condition.
    return textValue("", 0);
  }
  int valueLength = (int)strlen(value);
  // The terminator is kept too, so the value "on" takes 3 bytes and the next one starts behind it.
  p->poolUsed += valueLength + 1;
  return settingValue(value, valueLength);
}

Value parsePrimary(Parser* p) {
  skipBlanks(p);
  if (p->at == p->end) return fail(p);
  char c = *p->at;
  if (c == '(') {
    ++p->at;
    Value inner = parseOr(p);
    if (!takeOperator(p, ")")) return fail(p);
    return inner;
  }
  if (c == '"' || c == '\'') {
    // There are no escapes: the text runs to the next quote of the same kind, and the other kind
    // may stand inside it. It points into the expression and takes nothing from the pool.
    const char* start = ++p->at;
    while (p->at < p->end && *p->at != c) ++p->at;
    if (p->at == p->end) return fail(p);
    Value v = textValue(start, (int)(p->at - start));
    ++p->at;
    return v;
  }
  if (isDigit(c)) {
    const char* start = p->at;
    while (p->at < p->end && isDigit(*p->at)) ++p->at;
    if (p->at < p->end && *p->at == '.') {
      ++p->at;
      while (p->at < p->end && isDigit(*p->at)) ++p->at;
    }
    double number = 0;
    // Cannot fail here: the text starts with a digit and holds digits and at most one point. A
    // sign is left to parseUnary.
    textNumber(start, (int)(p->at - start), &number);
    return numberValue(number);
  }
  if (isNameStart(c)) return parseName(p);
  return fail(p);
}

// Unary minus and `not` nest, as parentheses do: each level counts against the bound.
Value parseUnary(Parser* p) {
  // Every way out lowers the depth again, so it counts open levels and not the operators read so
  // far.
  if (++p->depth > ConfigMaxRecursion) {
    --p->depth;
    return fail(p);
  }
  Value v;
  if (takeOperator(p, "-")) {
    Value inner = parseUnary(p);
    double number;
    // A minus before a text that is not a number makes the whole expression unreadable.
    v = toNumber(inner, &number) ? numberValue(-number) : fail(p);
  } else {
    v = parsePrimary(p);
  }
  --p->depth;
  return v;
}

// "+" adds and does not join texts, so an operand that is not a number is a failure. So is a
// division by zero. 1 / 2 gives 0.5, as all values are doubles.
Value arithmetic(Parser* p, const Value& left, const Value& right, char op) {
  double a, b;
  if (!toNumber(left, &a) || !toNumber(right, &b)) return fail(p);
  switch (op) {
    case '+': return numberValue(a + b);
    case '-': return numberValue(a - b);
    case '*': return numberValue(a * b);
    default: return b == 0 ? fail(p) : numberValue(a / b);
  }
}

// Operands of `operand` joined left to right by the two operators `ops` of one precedence.
Value parseArithmetic(Parser* p, Value (*operand)(Parser*), const char ops[2]) {
  // takeOperator expects a terminated string, so each operator character gets one.
  const char first[2] = {ops[0], 0};
  const char second[2] = {ops[1], 0};
  Value v = operand(p);
  while (!p->failed) {
    char op = takeOperator(p, first) ? ops[0] : takeOperator(p, second) ? ops[1] : 0;
    if (op == 0) break;
    Value right = operand(p);
    // The result becomes the left operand of the next round: 10 - 4 - 3 is (10 - 4) - 3 = 3.
    v = arithmetic(p, v, right, op);
  }
  return v;
}

Value parseProduct(Parser* p) { return parseArithmetic(p, parseUnary, "*/"); }

// Its operands are whole products, which makes 1 + 2 * 3 give 7.
Value parseSum(Parser* p) { return parseArithmetic(p, parseProduct, "+-"); }

// -1, 0 or 1 for an ordering comparison; equality has its own rules (see config_expr.h).
int order(const Value& a, const Value& b) {
  double x, y;
  if (toNumber(a, &x) && toNumber(b, &y)) return x < y ? -1 : (x > y ? 1 : 0);
  // A number or truth value has an empty text, so it comes before a text that is not a number: 5 <
  // "abc" is true.
  return compareText(a.chars, a.length, b.chars, b.length);
}

// The first rule that fits decides: as numbers, as truth values, then as texts. 10 = "10.0" holds,
// and true = "yes" holds by truth. A missing name is not equal to 0, because an empty text is no
// number, but it is equal to false.
bool equal(const Value& a, const Value& b) {
  double x, y;
  if (toNumber(a, &x) && toNumber(b, &y)) return x == y;
  if (a.kind == ValueTruth || b.kind == ValueTruth) return toTruth(a) == toTruth(b);
  if (a.kind == ValueNumber || b.kind == ValueNumber) return false;
  return compareText(a.chars, a.length, b.chars, b.length) == 0;
}

Value parseComparison(Parser* p) {
  Value left = parseSum(p);
  if (p->failed) return left;
  // Two-character operators first: <> <= >= = < >, told apart by their first two characters.
  skipBlanks(p);
  // Codes the operator: 0 is <>, 1 is <=, 2 is >=, 3 is =, 4 is < and 5 is >. Those up to 2 take
  // two characters, which the advance below relies on.
  int i = -1;
  if (p->at < p->end) {
    char second = p->end - p->at > 1 ? p->at[1] : 0;
    if (*p->at == '<') {
      i = second == '>' ? 0 : (second == '=' ? 1 : 4);
    } else if (*p->at == '>') {
      i = second == '=' ? 2 : 5;
    } else if (*p->at == '=') {
      i = 3;
    }
  }
  if (i >= 0) {
    // At most one comparison is read, so a < b < c leaves "< c" behind and is unreadable. So is
    // "==", whose second sign cannot start an operand.
    p->at += i <= 2 ? 2 : 1;
    Value right = parseSum(p);
    if (p->failed) return right;
    switch (i) {
      case 0: return truthValue(!equal(left, right));
      case 1: return truthValue(order(left, right) <= 0);
      case 2: return truthValue(order(left, right) >= 0);
      case 3: return truthValue(equal(left, right));
      case 4: return truthValue(order(left, right) < 0);
      default: return truthValue(order(left, right) > 0);
    }
  }
  return left;
}

Value parseNot(Parser* p) {
  // "not" binds looser than a comparison: not a = b means not (a = b).
  if (!takeKeyword(p, "not")) return parseComparison(p);
  if (++p->depth > ConfigMaxRecursion) {
    --p->depth;
    return fail(p);
  }
  Value inner = parseNot(p);
  --p->depth;
  return truthValue(!toTruth(inner));
}

Value parseAnd(Parser* p) {
  Value v = parseNot(p);
  while (!p->failed && takeKeyword(p, "and")) {
    // The right side is read before the values are joined, even when the left is already false.
    // Skipping it would leave its text unread and its missing names unreported.
    Value right = parseNot(p);
    v = truthValue(toTruth(v) && toTruth(right));
  }
  return v;
}

Value parseOr(Parser* p) {
  // Counted here because every pair of parentheses comes back to this function.
  if (++p->depth > ConfigMaxRecursion) {
    --p->depth;
    return fail(p);
  }
  Value v = parseAnd(p);
  while (!p->failed && takeKeyword(p, "or")) {
    Value right = parseAnd(p);
    // A value without "and" or "or" passes through unchanged, so (3) + 1 still adds a number.
    v = truthValue(toTruth(v) || toTruth(right));
  }
  --p->depth;
  return v;
}

}  // namespace

// Gives 1 or 0 for the condition, or ConfigExprUnreadable for bad arguments, a lack of memory or
// text that cannot be read. undefinedName is empty afterwards unless a name without a value was
// met.
int configEvaluate(const char* text, int length, ConfigNameValue valueOf, void* context,
                   char* undefinedName, int nameSize) {
  if (nameSize > 0) undefinedName[0] = 0;
  if (text == 0 || length <= 0 || valueOf == 0) return ConfigExprUnreadable;
  // The pool is large: on the heap, so the stack stays small for a host's thread.
  Parser* p = (Parser*)malloc(sizeof(Parser));
  if (p == 0) return ConfigExprUnreadable;
  // malloc leaves the memory unset, so every field is set here except the pool, which is written
  // before it is read.
  p->at = text;
  p->end = text + length;
  p->depth = 0;
  p->failed = 0;
  p->valueOf = valueOf;
  p->context = context;
  p->undefinedName = undefinedName;
  p->nameSize = nameSize;
  p->poolUsed = 0;
  Value v = parseOr(p);
  skipBlanks(p);
  // Text left over after a complete expression, as in "a b", is an error too. toTruth has to run
  // before the free, since the value may point into the pool.
  int result = p->failed || p->at != p->end ? ConfigExprUnreadable : toTruth(v);
  free(p);
  return result;
}
