#include "epubnesting_p.h"

#include <algorithm>
#include <vector>

// What HTML's tree building does whatever the mode: the scopes, the
// special elements, the implied end tags, the list of active formatting
// elements and the adoption agency, resetting the mode, text, and the
// dispatch of a tag to its mode's rules.

namespace EpubUtils::Nesting {

bool HtmlDepthScan::boundary(const Element &e, Scope scope) const
{
    if (scope == Scope::Select)
        return !(e.is(T_optgroup) || e.is(T_option));
    if (e.ns == MathMl)
        return scope != Scope::Table
               && (e.tag == T_mi || e.tag == T_mo || e.tag == T_mn || e.tag == T_ms || e.tag == T_mtext
                   || e.tag == T_annotation_xml);
    if (e.ns == Svg)
        return scope != Scope::Table && (e.tag == T_foreignobject || e.tag == T_desc || e.tag == T_title);
    switch (e.tag) {
    case T_html:
    case T_table:
    case T_template:
        return true;
    case T_applet:
    case T_caption:
    case T_td:
    case T_th:
    case T_marquee:
    case T_object:
        return scope != Scope::Table;
    case T_ol:
    case T_ul:
        return scope == Scope::ListItem;
    case T_button:
        return scope == Scope::Button;
    default:
        return false;
    }
}

bool HtmlDepthScan::inScope(const TagSet &tags, Scope scope) const
{
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        if (it->ns == Html && tags[it->tag])
            return true;
        if (boundary(*it, scope))
            return false;
    }
    return false;
}

bool HtmlDepthScan::special(const Element &e) const
{
    if (e.ns == MathMl)
        return e.tag == T_mi || e.tag == T_mo || e.tag == T_mn || e.tag == T_ms || e.tag == T_mtext
               || e.tag == T_annotation_xml;
    if (e.ns == Svg)
        return e.tag == T_foreignobject || e.tag == T_desc || e.tag == T_title;
    static const TagSet both = setOf(
        {T_address, T_applet, T_area, T_article, T_aside, T_base, T_basefont, T_bgsound, T_blockquote, T_body, T_br,
         T_button, T_caption, T_center, T_col, T_colgroup, T_dd, T_details, T_dir, T_div, T_dl, T_dt, T_embed,
         T_fieldset, T_figcaption, T_figure, T_footer, T_form, T_frame, T_frameset, T_h1, T_h2, T_h3, T_h4, T_h5,
         T_h6, T_head, T_header, T_hgroup, T_hr, T_html, T_iframe, T_img, T_input, T_li, T_link, T_listing,
         T_marquee, T_menu, T_meta, T_nav, T_noembed, T_noframes, T_noscript, T_object, T_ol, T_p, T_param,
         T_plaintext, T_pre, T_script, T_section, T_select, T_source, T_style, T_summary, T_table, T_tbody, T_td,
         T_template, T_textarea, T_tfoot, T_th, T_thead, T_title, T_tr, T_track, T_ul, T_wbr, T_xmp});
    // What each version adds.
    static const TagSet olderOnly = setOf({T_isindex});
    static const TagSet newerOnly = setOf({T_keygen, T_main, T_search});
    return both[e.tag] || (older() ? olderOnly[e.tag] : newerOnly[e.tag]);
}

void HtmlDepthScan::generateImpliedEndTags(Tag except, bool thoroughly)
{
    static const TagSet implied = setOf({T_dd, T_dt, T_li, T_optgroup, T_option, T_p, T_rb, T_rp, T_rt, T_rtc});
    static const TagSet thorough = setOf({T_caption, T_colgroup, T_dd, T_dt, T_li, T_optgroup, T_option, T_p, T_rb,
                                          T_rp, T_rt, T_rtc, T_tbody, T_td, T_tfoot, T_th, T_thead, T_tr});
    const TagSet &set = thoroughly ? thorough : implied;
    while (m_open.size() > 2 && top().ns == Html && set[top().tag] && top().tag != except)
        pop();
}

void HtmlDepthScan::pushFormatting(const Element &e)
{
    // At most three alike after the last marker: the earliest goes.
    int alike = 0;
    auto earliest = m_formatting.end();
    for (auto it = m_formatting.end(); it != m_formatting.begin();) {
        --it;
        if (it->id == 0)
            break;
        if (it->sameKind(e) && it->attributes == e.attributes) {
            ++alike;
            earliest = it;
        }
    }
    if (alike >= 3)
        m_formatting.erase(earliest);
    m_formatting.push_back(e);
}

void HtmlDepthScan::reconstructFormatting()
{
    if (m_formatting.empty())
        return;
    const Element &last = m_formatting.back();
    if (last.id == 0 || isOpen(last.id))
        return;
    size_t i = m_formatting.size() - 1;
    while (i > 0) {
        const Element &before = m_formatting[i - 1];
        if (before.id == 0 || isOpen(before.id))
            break;
        --i;
    }
    for (; i < m_formatting.size(); ++i) {
        Element again = m_formatting[i];
        push(again);
        m_formatting[i].id = m_open.back().id;
        if (past())
            return;
    }
}

// HTML's adoption agency: what closing a formatting element does to the
// elements opened inside it. False when the end tag is to be read as any
// other.
bool HtmlDepthScan::adoptionAgency(const Token &t)
{
    const auto subject = [&t](const Element &e) { return e.ns == Html && e.tag == t.tag; };
    if (subject(top())
        && std::none_of(m_formatting.begin(), m_formatting.end(), [this](const Element &f) { return f.id == top().id; })) {
        pop();
        return true;
    }
    for (int outer = 0; outer < 8; ++outer) {
        // The last such element in the list, after its last marker.
        int f = -1;
        for (int j = int(m_formatting.size()) - 1; j >= 0 && m_formatting[size_t(j)].id != 0; --j) {
            if (subject(m_formatting[size_t(j)])) {
                f = j;
                break;
            }
        }
        if (f < 0)
            return outer > 0;
        const quint32 fid = m_formatting[size_t(f)].id;
        const int fs = indexOf(fid);
        if (fs < 0) {
            m_formatting.erase(m_formatting.begin() + f);
            return true;
        }
        bool scoped = false;
        for (int j = int(m_open.size()) - 1; j >= 0; --j) {
            if (j == fs) {
                scoped = true;
                break;
            }
            if (boundary(m_open[size_t(j)], Scope::Default))
                break;
        }
        if (!scoped)
            return true;
        int fb = -1;
        for (int j = fs + 1; j < int(m_open.size()); ++j) {
            if (special(m_open[size_t(j)])) {
                fb = j;
                break;
            }
        }
        if (fb < 0) {
            while (int(m_open.size()) > fs)
                pop();
            m_formatting.erase(m_formatting.begin() + f);
            return true;
        }
        int bookmark = f;
        int node = fb;
        int lastNode = fb;
        std::vector<quint32> copies;
        for (int inner = 1;; ++inner) {
            --node;
            if (node == fs)
                break;
            const quint32 nid = m_open[size_t(node)].id;
            int ni = -1;
            for (int j = 0; j < int(m_formatting.size()); ++j) {
                if (m_formatting[size_t(j)].id == nid) {
                    ni = j;
                    break;
                }
            }
            if (inner > 3 && ni >= 0) {
                m_formatting.erase(m_formatting.begin() + ni);
                if (ni < bookmark)
                    --bookmark;
                if (older()) {
                    // This version leaves such an element open.
                    m_met |= OlderRules;
                    continue;
                }
                m_met |= OlderRules;
                ni = -1;
            }
            if (ni < 0) {
                eraseOpen(size_t(node));
                --fb;
                --lastNode;
                continue;
            }
            // Its copy takes its place in both.
            Element copy = m_open[size_t(node)];
            copy.id = ++m_nextId;
            copy.inside = copy.depth;
            copies.push_back(copy.id);
            replaceOpen(size_t(node), copy);
            m_formatting[size_t(ni)] = copy;
            if (lastNode == fb)
                bookmark = ni + 1;
            lastNode = node;
        }
        // The copies, outermost first, go into the common ancestor, the
        // furthest block into the innermost, and the formatting element's
        // copy into the furthest block, with all its children: what is
        // open inside the furthest block moves with them.
        int level = m_open[size_t(fs) - 1].depth;
        for (int j = fs + 1; j < fb; ++j) {
            Element &e = m_open[size_t(j)];
            if (std::find(copies.begin(), copies.end(), e.id) != copies.end())
                e.depth = e.inside = ++level;
        }
        Element &block = m_open[size_t(fb)];
        const int shift = level + 1 - block.depth;
        const int below = block.inside - block.depth;
        block.depth = level + 1;
        Element copy = m_formatting[size_t(f)];
        copy.id = ++m_nextId;
        copy.depth = block.depth + 1;
        copy.inside = copy.depth + below;
        block.inside = copy.inside;
        for (size_t j = size_t(fb) + 1; j < m_open.size(); ++j) {
            m_open[j].depth += shift + 1;
            m_open[j].inside += shift + 1;
            reached(m_open[j].inside);
        }
        reached(block.inside);
        m_formatting.insert(m_formatting.begin() + bookmark, copy);
        m_formatting.erase(m_formatting.begin() + (bookmark <= f ? f + 1 : f));
        insertOpen(size_t(fb) + 1, copy);
        m_open[size_t(fs)].inside = m_open[size_t(fs)].depth; // what it held stays where it is
        eraseOpen(size_t(fs));
    }
    return true;
}

void HtmlDepthScan::resetMode()
{
    // The older parser reads a drawing's or a formula's elements of those
    // names ("tr", "tfoot", ...) as HTML's here.
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        if (it->ns != Html) {
            if (it->tag != Other)
                m_met |= OlderRules;
            if (!older())
                continue;
        }
        switch (it->tag) {
        case T_select: {
            m_mode = Mode::Select;
            for (auto up = it + 1; up != m_open.rend(); ++up) {
                if (up->is(T_template))
                    break;
                if (up->is(T_table)) {
                    m_mode = Mode::SelectInTable;
                    break;
                }
            }
            return;
        }
        case T_td:
        case T_th:
            m_mode = Mode::Cell;
            return;
        case T_tr:
            m_mode = Mode::Row;
            return;
        case T_tbody:
        case T_thead:
        case T_tfoot:
            m_mode = Mode::TableBody;
            return;
        case T_caption:
            m_mode = Mode::Caption;
            return;
        case T_colgroup:
            m_mode = Mode::ColumnGroup;
            return;
        case T_table:
            m_mode = Mode::Table;
            return;
        case T_template:
            m_mode = m_templateModes.empty() ? Mode::Body : m_templateModes.back();
            return;
        case T_body:
            m_mode = Mode::Body;
            return;
        case T_head:
            m_mode = Mode::Head;
            return;
        case T_html:
            // Only a formula's or a drawing's "html", read by the older
            // parser: as though the head had just ended.
            m_mode = Mode::AfterHead;
            return;
        case T_frameset:
            m_mode = Mode::Frameset;
            return;
        default:
            break;
        }
    }
    m_mode = Mode::Body;
}

// Text between tags: in a body it opens the formatting elements closed
// around it again; in a table it is moved out of it, which does the same.
void HtmlDepthScan::text(bool blank)
{
    if (m_mode == Mode::Head || m_mode == Mode::HeadNoscript || m_mode == Mode::AfterHead) {
        // Blanks before the body are no part of it; anything else begins it.
        if (blank)
            return;
        leaveHead();
    }
    const Element &e = top();
    const bool html = e.ns == Html || e.htmlIntegration
                      || (e.ns == MathMl
                          && (e.tag == T_mi || e.tag == T_mo || e.tag == T_mn || e.tag == T_ms || e.tag == T_mtext))
                      || (e.ns == Svg && (e.tag == T_foreignobject || e.tag == T_desc || e.tag == T_title));
    if (!html) {
        if (!blank)
            m_framesetOk = false;
        return;
    }
    switch (m_mode) {
    case Mode::Body:
    case Mode::Cell:
    case Mode::Caption:
    case Mode::Template:
        reconstructFormatting();
        if (!blank)
            m_framesetOk = false;
        return;
    case Mode::ColumnGroup:
        if (blank || !top().is(T_colgroup))
            return;
        pop();
        m_mode = Mode::Table;
        [[fallthrough]];
    case Mode::Table:
    case Mode::TableBody:
    case Mode::Row: {
        // Text right in a table is moved out of it when it is more than
        // blanks; in what was moved out, it is text of a body.
        const Element &current = top();
        const bool tableItself = current.is(T_table) || current.is(T_tbody) || current.is(T_template)
                                 || current.is(T_tfoot) || current.is(T_thead) || current.is(T_tr);
        if (tableItself && blank)
            return;
        reconstructFormatting();
        if (!blank)
            m_framesetOk = false;
        return;
    }
    default:
        return;
    }
}

void HtmlDepthScan::dispatch(const Token &t)
{
    switch (m_mode) {
    case Mode::Head:
    case Mode::HeadNoscript:
    case Mode::AfterHead: beforeBody(t); break;
    case Mode::Body: body(t); break;
    case Mode::Table: table(t); break;
    case Mode::TableBody: tableBody(t); break;
    case Mode::Row: row(t); break;
    case Mode::Cell: cell(t); break;
    case Mode::Caption: caption(t); break;
    case Mode::ColumnGroup: columnGroup(t); break;
    case Mode::Select: select(t); break;
    case Mode::SelectInTable: selectInTable(t); break;
    case Mode::Template: templateContent(t); break;
    case Mode::Frameset:
    case Mode::AfterFrameset: frameset(t); break;
    }
}

} // namespace EpubUtils::Nesting
