/*
 * Builds a ContactFormats from fixed template strings.
 */
#pragma once

#include "contacts/ContactLoader.h"

namespace nimbrel::test {

// The formats the program's built-in lines give.
inline ContactFormats BuiltInFormats()
{
    ContactFormats formats;
    formats.firstLine = u"%fileas";
    formats.secondLine = u"%phone (%company)";
    formats.sortOrder = u"%fileas";
    formats.detailHeader = u"%fileas";
    // The doubled backslashes put a backslash and an n into the string, not a line break.
    formats.detailLines = u"%categories\\n\\n%addressstreet\\n%addresscity %addresspostalcode\\n%addressstate\\n%addresscountry";
    return formats;
}

}
