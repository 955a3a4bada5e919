// White-space trimming of a modifiable text, in place.
#ifndef KVALE_MOUSE_TRIM_TEXT_H
#define KVALE_MOUSE_TRIM_TEXT_H

// The six ASCII white-space characters: space, tab, LF, VT, FF, CR. Bytes from 0x80 never are.
int isBindingSpace(char c);

// Removes leading and trailing white space. 1 when text is left, 0 when the text is null or
// nothing is left (the text is then empty).
int trimInPlace(char* text);

#endif
