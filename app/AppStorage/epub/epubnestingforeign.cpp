#include "epubnesting_p.h"

// Foreign content: the rules of a drawing's (SVG) and a formula's (MathML)
// elements, and which rules read a tag, HTML's modes or these, by where
// it stands (the integration points).

namespace EpubUtils::Nesting {

// Inside a drawing or a formula.
void HtmlDepthScan::foreign(const Token &t)
{
    static const TagSet breakingOut =
        setOf({T_b, T_big, T_blockquote, T_body, T_br, T_center, T_code, T_dd, T_div, T_dl, T_dt, T_em, T_embed,
               T_h1, T_h2, T_h3, T_h4, T_h5, T_h6, T_head, T_hr, T_i, T_img, T_li, T_listing, T_menu, T_meta,
               T_nobr, T_ol, T_p, T_pre, T_ruby, T_s, T_small, T_span, T_strong, T_strike, T_sub, T_sup, T_table,
               T_tt, T_u, T_ul, T_var});
    const auto atIntegrationPoint = [this] {
        const Element &e = top();
        return e.ns == Html || e.htmlIntegration
               || (e.ns == MathMl
                   && (e.tag == T_mi || e.tag == T_mo || e.tag == T_mn || e.tag == T_ms || e.tag == T_mtext))
               || (e.ns == Svg && (e.tag == T_foreignobject || e.tag == T_desc || e.tag == T_title));
    };
    if (!t.end) {
        if (breakingOut[t.tag] || (t.tag == T_font && t.fontBreaksOut)) {
            // HTML's own elements end the drawing or formula first.
            while (m_open.size() > 2 && !atIntegrationPoint())
                pop();
            dispatch(t);
            return;
        }
        if (t.selfClosing) {
            leaf();
            return;
        }
        push(elementFor(t, top().ns));
        return;
    }
    if ((t.tag == T_br || t.tag == T_p) && !older()) {
        // The newer version reads these as HTML's, as it does start tags.
        m_met |= OlderRules;
        while (m_open.size() > 2 && !atIntegrationPoint())
            pop();
        dispatch(t);
        return;
    }
    if (t.tag == T_br || t.tag == T_p)
        m_met |= OlderRules;
    // The nearest open element of its name closes, unless an element of
    // HTML's comes first: then HTML's rules read the end tag.
    // (No name holds what an end tag's text holds past its name, nor begins
    // as a dropped "</>" makes it begin.)
    if (t.written != t.name)
        m_met |= OlderRules;
    const bool unnamed = t.tag == Other ? m_otherCount.value(t.name) == 0 : m_tagCount[t.tag] == 0;
    const bool unmatched = older() ? m_writtenCount.value(t.written) == 0 && (t.written != t.name || unnamed) : unnamed;
    if (unmatched) {
        dispatch(t);
        return;
    }
    for (size_t i = m_open.size(); i-- > 1;) {
        const Element &e = m_open[i];
        if (e.ns == Html) {
            dispatch(t);
            return;
        }
        if (older() ? e.written == t.written : e.tag == t.tag && (t.tag != Other || e.name == t.name)) {
            while (m_open.size() > i)
                pop();
            return;
        }
    }
}

void HtmlDepthScan::token(const Token &t)
{
    do {
        m_reprocess = false;
        const Element &e = top();
        const bool html =
            e.ns == Html
            || (!t.end && e.ns == MathMl
                && (e.tag == T_mi || e.tag == T_mo || e.tag == T_mn || e.tag == T_ms || e.tag == T_mtext)
                && t.tag != T_mglyph && t.tag != T_malignmark)
            || (!t.end && e.ns == MathMl && e.tag == T_annotation_xml && t.tag == T_svg)
            || (!t.end && (e.htmlIntegration
                           || (e.ns == Svg && (e.tag == T_foreignobject || e.tag == T_desc || e.tag == T_title))));
        if (html)
            dispatch(t);
        else
            foreign(t);
    } while (m_reprocess && !past());
}

} // namespace EpubUtils::Nesting
