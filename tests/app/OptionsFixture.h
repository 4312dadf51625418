#pragma once

#include "ProgramFixture.h"

#include "app/OptionsPanel.h"
#include "platform/files/TextEncoding.h"
#include "support/ZipWriter.h"
#include "toolkit/CheckButton.h"
#include "toolkit/ContainerPanel.h"
#include "toolkit/Label.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/SmartListControl.h"

#include <map>
#include <sstream>

namespace nimbrel::test {

// The application's provider, counting the theme loads it serves.
class CountingProvider final : public DefaultSettingProvider {
public:
    void AddDefaults(SettingsStore& store) override
    {
        ++loads;
        DefaultSettingProvider::AddDefaults(store);
    }
    int loads { 0 };
};

// The program's window with its settings loaded through a counting provider,
// and the options dialog opened over it on demand.
class OptionsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Fade and slide take no frames: every test runs the dialog's own steps only.
        m_folder.Write("settings.ini", "global.fade.duration=0\r\nglobal.show.duration=0\r\nglobal.hide.duration=0\r\n");
    }

    // Loads the settings as the program's start does, then opens the window.
    ContactWindow& Start()
    {
        GetUserSettings().Load();
        GetSettingsStore().Load(&m_counting, DefaultThemeFile);
        m_counting.loads = 0;
        return Open();
    }

    OptionsPanel& OpenOptions()
    {
        OptionsPanel* dialog = OptionsPanel::Open(m_handle);
        EXPECT_NE(dialog, nullptr);
        Pump();
        return *dialog;
    }

    void WriteTheme(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) const
    {
        ASSERT_TRUE(WriteZip(m_folder.Path() + "/" + name, members));
    }

    // "usersetting.ini" as a map.
    std::map<std::string, std::string> UserFile() const
    {
        std::map<std::string, std::string> values;
        std::istringstream file(m_folder.Read("usersetting.ini"));
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return values;
    }

    static std::string Utf8(std::u16string_view text) { return ToUtf8(text); }

    static std::vector<std::string> Names(const OptionsPanel& dialog)
    {
        std::vector<std::string> names;
        for (const std::u16string& name : dialog.RowNames())
            names.push_back(ToUtf8(name));
        return names;
    }

    // The control of the row named so; null when none.
    template<typename T>
    static T* RowControl(const OptionsPanel& dialog, std::u16string_view name)
    {
        SmartListControl& list = *dialog.List();
        for (int i = 0; i < list.GetItemCount(); ++i) {
            auto* row = dynamic_cast<ControlItem*>(list.GetItemAt(i));
            if (row && row->Control() && row->Control()->Name() == name)
                return dynamic_cast<T*>(row->Control());
        }
        return nullptr;
    }

    // A child of a pick-one row (an edit row) by its type: its input "settinglabel"
    // (named after the choice) or its picker button "propertybutton".
    static LightControl* PickRowPart(const OptionsPanel& dialog, std::u16string_view row, std::u16string_view type)
    {
        auto* edit = RowControl<ContainerPanel>(dialog, row);
        for (size_t i = 0; edit && i < edit->ChildCount(); ++i) {
            if (edit->ChildAt(i)->Type() == type)
                return edit->ChildAt(i);
        }
        return nullptr;
    }
    // What the picker does when a choice is taken.
    static void Pick(const OptionsPanel& dialog, std::u16string_view row, std::u16string_view choice)
    {
        LightControl* input = PickRowPart(dialog, row, u"settinglabel");
        ASSERT_NE(input, nullptr);
        input->SetName(choice);
    }

    std::string SettingText(std::u16string_view key) const
    {
        const StoredSetting* value = GetSettingsStore().FindValue(key);
        return value ? ToUtf8(value->Text()) : "<none>";
    }

    CountingProvider m_counting;
};

// The dialog's own rows, in order, without a theme group.
inline const std::vector<std::string> OptionRowNames {
    "option.about", "option.www", "option.general", "option.select.theme", "option.select.language", "option.fullscreen",
    "option.nosipinlandscape", "option.default.application", "option.sms", "option.sms.bringtofront", "option.sms.usedefaultapp",
    "option.sms.includecalllog", "option.contactlist", "option.contactlist.separator", "option.contactlist.showallcontacts",
    "option.contactlist.showpicture", "option.contactlist.showcounter", "option.contactlist.showfavoritepicture",
    "option.advanced", "optionpanel.dump", "option.developer", "option.nocache",
};

// The same with a theme group of those rows right after the theme button.
inline std::vector<std::string> OptionRowNamesWith(const std::vector<std::string>& group)
{
    std::vector<std::string> names = OptionRowNames;
    names.insert(names.begin() + 4, group.begin(), group.end());
    return names;
}

}
