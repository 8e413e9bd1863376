// RegexUnescape: undoes backslash escapes the way a regular-expression library's Unescape does: \n \t \r
// \f \v \a \b \e, \0 and octal \nnn, \xXX, \uXXXX (written out as UTF-8), \cX (a control character),
// and a backslash before any other character stands for that character. Used on the bodies of the
// configuration and POST replies before they are read as JSON.
#pragma once

#include <string>

// Throws std::invalid_argument on a backslash at the end or a malformed \x, \u or \c escape.
std::string RegexUnescape(const std::string& text);
