/*
 * Keeps the defined names as a tree of characters whose nodes carry indices into the list of
 * definitions, and uses that tree to rewrite values. Define first runs the new value through
 * Expand and then walks or extends the tree. Expand asks FirstOccurring for the next variable
 * present in the text, replaces it and moves on to later ones. Scanning and writing draw on the
 * same budget, which is renewed in Clear.
 */
#include "theme/SettingVariables.h"

namespace nimbrel {

namespace {

constexpr uint32_t NoNode = 0xFFFFFFFF;

uint64_t EdgeKey(uint32_t node, char16_t c)
{
    // The low 16 bits hold the character and the bits above them the node, so no two edges share a
    // key: node 1 with "$" (0x24) gives 0x10024.
    return uint64_t(node) << 16 | c;
}

}

uint32_t SettingVariables::Child(uint32_t node, char16_t c) const
{
    auto found = m_edges.find(EdgeKey(node, c));
    return found == m_edges.end() ? NoNode : found->second;
}

bool SettingVariables::Charge(size_t work)
{
    if (work > m_budget) {
        // Zeroing the rest makes the failure last: a later charge above 0 fails too, until Clear.
        m_budget = 0;
        return false;
    }
    m_budget -= work;
    return true;
}

int32_t SettingVariables::FirstOccurring(std::u16string_view text, int32_t first, bool& spent)
{
    int32_t best = NoVariable;
    size_t work = 0;
    for (size_t at = text.find(u'$'); at != std::u16string_view::npos; at = text.find(u'$', at + 1)) {
        uint32_t node = 0;
        for (size_t i = at; i < text.size(); ++i) {
            node = Child(node, text[i]);
            if (node == NoNode)
                break;
            ++work;
            // Nodes passed on the way count as well: with $bg as 0 and $bgdark as 1, the text
            // "$bgdark" gives 0 when `first` is 0, and 1 when `first` is 1.
            int32_t variable = m_nodeVariable[node];
            if (variable >= first && (best == NoVariable || variable < best))
                best = variable;
        }
    }
    if (!Charge(work + text.size())) {
        spent = true;
        return NoVariable;
    }
    return best;
}

bool SettingVariables::Expand(std::u16string& value)
{
    if (m_variables.empty() || value.find(u'$') == std::u16string::npos)
        return true;
    // The old algorithm applies every variable in definition order; one that
    // does not occur at its turn changes nothing, so only the variables that
    // occur are applied, each found by one walk over the text.
    std::u16string result = value;
    int32_t next = 0;
    bool spent = false;
    while (true) {
        int32_t variable = FirstOccurring(result, next, spent);
        if (spent)
            return false;
        if (variable == NoVariable)
            break;
        const auto& [name, replacement] = m_variables[static_cast<size_t>(variable)];
        m_scratch.clear();
        size_t start = 0;
        for (size_t found = result.find(name); found != std::u16string::npos; found = result.find(name, start)) {
            m_scratch.append(result, start, found - start);
            m_scratch.append(replacement);
            if (m_scratch.size() > MaxExpandedLength)
                return false;
            // The search goes on behind the name in the old text, so a replacement that holds its
            // own name is not replaced again.
            start = found + name.size();
        }
        m_scratch.append(result, start);
        if (m_scratch.size() > MaxExpandedLength || !Charge(m_scratch.size()))
            return false;
        result.swap(m_scratch);
        next = variable + 1;
    }
    value = std::move(result);
    return true;
}

bool SettingVariables::Define(std::u16string_view name, std::u16string value)
{
    // Must come before the new value is stored: with $a as "x", defining $a as "$ay" gives "xy".
    if (!Expand(value))
        return false;
    uint32_t node = 0;
    for (char16_t c : name) {
        uint32_t child = Child(node, c);
        if (child == NoNode) {
            child = static_cast<uint32_t>(m_nodeVariable.size());
            m_nodeVariable.push_back(NoVariable);
            m_edges.emplace(EdgeKey(node, c), child);
        }
        node = child;
    }
    int32_t& variable = m_nodeVariable[node];
    if (variable != NoVariable) {
        m_variables[static_cast<size_t>(variable)].second = std::move(value);
        return true;
    }
    variable = static_cast<int32_t>(m_variables.size());
    m_variables.emplace_back(std::u16string(name), std::move(value));
    return true;
}

void SettingVariables::Clear()
{
    m_variables.clear();
    // The root must exist even without names, since each walk starts at node 0.
    m_nodeVariable.assign(1, NoVariable);
    m_edges.clear();
    m_budget = WorkBudget;
}

}
