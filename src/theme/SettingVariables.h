#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nimbrel {

// The "$" variables of the settings lines, in definition order, and the
// substitution of their names in values: every variable, in definition order,
// has each occurrence of its name replaced by its value, so a name that
// begins another name ($bg before $bgdark) replaces inside the longer one, and
// a value may bring in names of variables defined after it.
//
// Substitution costs time in proportion to the variables that actually occur
// in a value, not to all variables defined. Every result is capped, and all
// substitutions between two clears share one budget of work, so no theme can
// make a load slow or large with variables.
class SettingVariables {
public:
    // Longest text that one substitution may make.
    static constexpr size_t MaxExpandedLength = 65536;
    // Characters that substitution may scan and write between two clears (16 MiB of text).
    static constexpr size_t WorkBudget = size_t(8) << 20;

    // Defines a variable (its name begins with "$"), or gives an existing one a
    // new value; the value is first substituted with the variables defined so
    // far (a redefinition may use its own earlier value). False when that
    // substitution fails: the variable then keeps its earlier value.
    bool Define(std::u16string_view name, std::u16string value);
    // Substitutes every variable in the value. False when the result would be
    // longer than MaxExpandedLength or the budget is spent; the value is then
    // left as it was.
    bool Expand(std::u16string& value);
    // Forgets every variable and renews the budget.
    void Clear();

    // (name, value) pairs in definition order.
    const std::vector<std::pair<std::u16string, std::u16string>>& List() const { return m_variables; }
    size_t RemainingBudget() const { return m_budget; }

private:
    static constexpr int32_t NoVariable = -1;

    // The variable (at or after `first` in definition order) whose name occurs
    // in the text and comes first in definition order; NoVariable when none, or
    // when the budget runs out (`spent` is then set).
    int32_t FirstOccurring(std::u16string_view text, int32_t first, bool& spent);
    bool Charge(size_t work);
    uint32_t Child(uint32_t node, char16_t c) const;

    std::vector<std::pair<std::u16string, std::u16string>> m_variables;
    // The names as a tree of characters from the root (node 0), so the names
    // that begin at a place in a text are found in one walk.
    std::vector<int32_t> m_nodeVariable { NoVariable };
    std::unordered_map<uint64_t, uint32_t> m_edges;
    size_t m_budget { WorkBudget };
    std::u16string m_scratch;
};

}
