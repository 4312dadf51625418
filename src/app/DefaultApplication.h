#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// The registration of the program as the phone's contacts application: the
// entry HKEY_LOCAL_MACHINE "Software\Microsoft\Shell\Rai\:MSCONTACTS" with
// "1" = the program's quoted full path and "ContactsFlag" = 1. Nothing on
// this system reads it but the options dialog's check box.
inline constexpr std::u16string_view DefaultContactsKey = u"Software\\Microsoft\\Shell\\Rai\\:MSCONTACTS";
inline constexpr std::u16string_view DefaultContactsPathValue = u"1";
inline constexpr std::u16string_view DefaultContactsFlagValue = u"ContactsFlag";

// The text "1" holds when the program is registered: a double quote, the
// program folder joined with "nimbrel.exe", a double quote.
std::u16string QuotedProgramPath();

// Registering writes both values (the key is created when needed).
// Unregistering deletes them only while "1" names this program: another
// program's registration stays. False when the registry could not be written.
bool SetDefaultContactsApplication(bool registered);
// True when "1" exists and equals QuotedProgramPath exactly, however long it is.
bool IsDefaultContactsApplication();

}
