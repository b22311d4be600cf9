/*
 * Parses the workbook's text table, hands out an index for each text that a cell needs, and writes
 * the table back as XML. Items are appended and not moved or removed, so an index already held by
 * a cell keeps its meaning. The map from text to index lets add reuse an item that load or an
 * earlier add put there.
 */
#include "platform/workbook/SharedStrings.h"

#include "platform/workbook/XmlWriting.h"

namespace terravol {

bool SharedStrings::load(const std::string &xml, std::string &error)
{
    pugi::xml_document doc;
    // The extra flag keeps a text made of spaces alone, which the parser would drop by default.
    const auto parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed) {
        error = parsed.description();
        return false;
    }
    for (pugi::xml_node item : doc.document_element().children("si")) {
        std::string inner;
        for (pugi::xml_node part : item.children())
            inner += xml::toString(part);
        const auto index = std::uint32_t(m_items.size());
        // An item whose text holds "_x" may mean another text (_x0032_ is "2"): it is not taken for a new one.
        pugi::xml_node text = item.child("t");
        // Of two equal items the first index stays in the map. Rich or annotated items are left
        // out, since their markup says more than their text.
        if (text && !text.next_sibling() && std::string_view(text.text().get()).find("_x") == std::string_view::npos)
            m_plainIndex.emplace(text.text().get(), index);
        m_items.push_back(std::move(inner));
    }
    return true;
}

std::uint32_t SharedStrings::add(std::string_view utf8)
{
    // The new index is the table's size: with 5 items it is 5, and the push_back below fills that
    // place.
    auto [it, inserted] = m_plainIndex.try_emplace(std::string(utf8), std::uint32_t(m_items.size()));
    if (inserted) {
        const bool keepSpaces = !utf8.empty()
                                && (utf8.front() == ' ' || utf8.back() == ' ' || utf8.front() == '\n'
                                    || utf8.back() == '\n' || utf8.front() == '\t' || utf8.back() == '\t');
        std::string inner = keepSpaces ? "<t xml:space=\"preserve\">" : "<t>";
        xml::appendCellText(inner, utf8);
        inner += "</t>";
        m_items.push_back(std::move(inner));
    }
    return it->second;
}

std::string SharedStrings::xml() const
{
    std::string out = xml::kDeclaration;
    out += "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" uniqueCount=\"";
    xml::appendNumber(out, (long long)m_items.size());
    out += "\">";
    for (const std::string &item : m_items) {
        out += "<si>";
        out += item;
        out += "</si>";
    }
    out += "</sst>";
    return out;
}

} // namespace terravol
