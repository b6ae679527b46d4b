/*
 * Reads one tag by the rules HTML has for a body and turns it into changes of the open elements'
 * stack, the list of formatting elements, the mode and the raw text state. body() hands a tag to
 * bodyStart() or bodyEnd(), each a run of tests in which the first match nearly always ends the
 * reading. An element that can hold others is inserted and stays open, while leaf() stands for one
 * that opens nothing for later tags. Where parser versions or quirks read a tag differently, m_met
 * notes the meeting and older() or quirks() picks the reading.
 */
#include "epubnesting_p.h"

#include <algorithm>

// The in-body insertion mode: what each start and end tag does in a body,
// by which the table, cell and caption modes also read the tags they have
// no rules of their own for.

namespace EpubUtils::Nesting {

void HtmlDepthScan::bodyStart(const Token &t)
{
    static const TagSet closesParagraph =
        setOf({T_address, T_article, T_aside, T_blockquote, T_center, T_details, T_dialog, T_dir, T_div, T_dl,
               T_fieldset, T_figcaption, T_figure, T_footer, T_header, T_hgroup, T_main, T_menu, T_nav, T_ol, T_p,
               T_search, T_section, T_summary, T_ul});
    static const TagSet headings = setOf({T_h1, T_h2, T_h3, T_h4, T_h5, T_h6});
    static const TagSet formatting =
        setOf({T_b, T_big, T_code, T_em, T_font, T_i, T_s, T_small, T_strike, T_strong, T_tt, T_u});
    // Parts of a table or head with no meaning straight in a body: "<div><td>" leaves only the div
    // open. The modes of tables take such tags first, so they come here only where no table's
    // rules claimed them.
    static const TagSet ignored = setOf({T_caption, T_col, T_colgroup, T_frame, T_head, T_tbody, T_td, T_tfoot,
                                         T_th, T_thead, T_tr});
    const Tag tag = t.tag;
    if (tag == T_search || tag == T_isindex || tag == T_menuitem || tag == T_main)
        m_met |= OlderRules; // elements of one version alone, or special in one
    if (tag == T_html)
        return;
    if (tag == T_base || tag == T_basefont || tag == T_bgsound || tag == T_link || tag == T_meta
        || tag == T_noframes || tag == T_script || tag == T_style || tag == T_template || tag == T_title) {
        head(t);
        return;
    }
    if (tag == T_body) {
        // No second body opens; the tag only bars a later frameset from replacing this one.
        m_framesetOk = false;
        return;
    }
    if (tag == T_frameset) {
        if (!m_framesetOk)
            return;
        // The frameset takes the body's place, so everything above the root goes first and the
        // frameset stands right under it.
        while (m_open.size() > 1)
            pop();
        insert(t);
        m_mode = Mode::Frameset;
        return;
    }
    // By the older rules a search falls through to the last lines as an unremarkable element:
    // "<p><search>" then nests it in the paragraph, where the newer rules close the paragraph
    // first.
    if (closesParagraph[tag] && !(tag == T_search && older())) {
        closeParagraphInButtonScope();
        insert(t);
        return;
    }
    if (headings[tag]) {
        closeParagraphInButtonScope();
        // Only a heading on top of the stack closes. "<h1><h2>" puts the two side by side, but in
        // "<h1><b><h2>" the b is on top and the h2 nests.
        if (top().ns == Html && headings[top().tag])
            pop();
        insert(t);
        return;
    }
    if (tag == T_pre || tag == T_listing) {
        closeParagraphInButtonScope();
        insert(t);
        m_framesetOk = false;
        return;
    }
    if (tag == T_form) {
        if (m_formOpen && !onStack(T_template))
            return;
        closeParagraphInButtonScope();
        insert(t);
        // The id is taken after the insert, when the form is on top, for bodyEnd() to find this
        // very form later. In a template the pointer is left as it was.
        if (!onStack(T_template)) {
            m_formOpen = true;
            m_formId = top().id;
        }
        return;
    }
    if (tag == T_li || tag == T_dd || tag == T_dt) {
        m_framesetOk = false;
        // Looks outward for an item to close. In "<ul><li><div><li>" the div is passed over and
        // the first li closes with it; in "<ul><li><ul><li>" the inner ul ends the search and the
        // new item nests. A dd and a dt close each other.
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            const bool same = tag == T_li ? it->is(T_li) : (it->is(T_dd) || it->is(T_dt));
            if (same) {
                // Copied out because the pops below remove the element the iterator stands on; the
                // loop has to end right after them.
                const Tag found = it->tag;
                generateImpliedEndTags(found);
                popUntil(found);
                break;
            }
            if (special(*it) && !it->is(T_address) && !it->is(T_div) && !it->is(T_p))
                break;
        }
        closeParagraphInButtonScope();
        insert(t);
        return;
    }
    if (tag == T_plaintext) {
        closeParagraphInButtonScope();
        insert(t);
        m_rawText = RawText::Plaintext;
        return;
    }
    if (tag == T_button) {
        // Buttons do not nest: an open one in scope closes with all it holds before the new one
        // opens.
        if (inScope(T_button)) {
            generateImpliedEndTags();
            popUntil(T_button);
        }
        reconstructFormatting();
        insert(t);
        m_framesetOk = false;
        return;
    }
    if (tag == T_a) {
        // An entry with id 0 ends the search, so a link begun before it is left alone.
        for (auto it = m_formatting.rbegin(); it != m_formatting.rend() && it->id != 0; ++it) {
            if (it->is(T_a)) {
                const quint32 id = it->id;
                Token end = t;
                end.end = true;
                adoptionAgency(end);
                // The agency may leave the old link in either list and may have moved entries, so
                // what remains is found by its id, copied beforehand, and not by the iterator. The
                // break below matters too, since the iterator is no longer good.
                m_formatting.erase(std::remove_if(m_formatting.begin(), m_formatting.end(),
                                                  [id](const Element &e) { return e.id == id; }),
                                   m_formatting.end());
                if (const int at = indexOf(id); at >= 0)
                    eraseOpen(size_t(at));
                break;
            }
        }
        reconstructFormatting();
        insert(t);
        pushFormatting(top());
        return;
    }
    if (formatting[tag]) {
        // Opens again the formatting that closed along with its parent. After "<p><b></p>" the b
        // is off the stack but still listed, so a following "<i>" stands inside a reopened b, one
        // level deeper than the tags alone suggest.
        reconstructFormatting();
        insert(t);
        pushFormatting(top());
        return;
    }
    if (tag == T_nobr) {
        // Comes before the scope test because it may itself reopen a nobr, which then has to
        // close. The second call reopens what closing that one took along.
        reconstructFormatting();
        if (inScope(T_nobr)) {
            Token end = t;
            end.end = true;
            adoptionAgency(end);
            reconstructFormatting();
        }
        insert(t);
        pushFormatting(top());
        return;
    }
    if (tag == T_applet || tag == T_marquee || tag == T_object) {
        reconstructFormatting();
        insert(t);
        // The marker keeps formatting begun outside from being reopened inside, and tells the end
        // tag how far to clear the list.
        insertMarker();
        m_framesetOk = false;
        return;
    }
    if (tag == T_table) {
        // Whether a table closes an open paragraph depends on the mode.
        if (inScope(T_p, Scope::Button))
            m_met |= Quirks;
        // With quirks the table stands inside the paragraph, one level deeper. With no paragraph
        // open both readings agree, so nothing is noted above.
        if (!quirks())
            closeParagraphInButtonScope();
        insert(t);
        m_framesetOk = false;
        m_mode = Mode::Table;
        return;
    }
    if (tag == T_area || tag == T_br || tag == T_embed || tag == T_img || tag == T_image || tag == T_keygen
        || tag == T_wbr || tag == T_input) {
        reconstructFormatting();
        leaf();
        // A hidden input shows nothing, so a frameset may still take the body's place after it.
        if (tag != T_input || !t.hiddenInput)
            m_framesetOk = false;
        return;
    }
    // The newer rules let a menuitem fall through to the last lines, where it is inserted and what
    // follows nests in it.
    if (tag == T_param || tag == T_source || tag == T_track || (tag == T_menuitem && older())) {
        leaf();
        return;
    }
    if (tag == T_hr) {
        closeParagraphInButtonScope();
        leaf();
        m_framesetOk = false;
        return;
    }
    if (tag == T_isindex && older()) {
        // Read as a form holding a label, an input and rules, unless a form
        // is open already.
        m_met |= OlderRules;
        if (m_formOpen && !onStack(T_template))
            return;
        closeParagraphInButtonScope();
        m_framesetOk = false;
        // m_formOpen is not set, so a form can still open after this one.
        leaf(3);
        return;
    }
    if (tag == T_textarea) {
        // Not kept open: up to its end tag only text follows, which the raw text state sees to.
        // The end tag then finds nothing of its name to close.
        leaf();
        m_rawText = RawText::Rcdata;
        m_framesetOk = false;
        return;
    }
    if (tag == T_xmp) {
        closeParagraphInButtonScope();
        reconstructFormatting();
        m_framesetOk = false;
        leaf();
        m_rawText = RawText::Raw;
        return;
    }
    if (tag == T_iframe || tag == T_noembed) {
        if (tag == T_iframe)
            m_framesetOk = false;
        leaf();
        m_rawText = RawText::Raw;
        return;
    }
    if (tag == T_select) {
        reconstructFormatting();
        insert(t);
        m_framesetOk = false;
        // m_mode still names the mode the select was met in, since the table modes hand tags on
        // without changing it. It decides whether table tags can close the select.
        const bool inTable = m_mode == Mode::Table || m_mode == Mode::Caption || m_mode == Mode::TableBody
                             || m_mode == Mode::Row || m_mode == Mode::Cell;
        m_mode = inTable ? Mode::SelectInTable : Mode::Select;
        return;
    }
    if (tag == T_optgroup || tag == T_option) {
        if (top().is(T_option))
            pop();
        reconstructFormatting();
        insert(t);
        return;
    }
    if (tag == T_rb || tag == T_rtc || tag == T_rp || tag == T_rt) {
        // An rp or rt stays inside an open rtc, so "<ruby><rtc><rt>" nests; an rb or another rtc
        // closes it and stands beside it.
        if (inScope(T_ruby))
            generateImpliedEndTags(tag == T_rp || tag == T_rt ? T_rtc : Other);
        insert(t);
        return;
    }
    if (tag == T_math || tag == T_svg) {
        reconstructFormatting();
        if (t.selfClosing) {
            leaf();
            return;
        }
        // With a foreign namespace on top, token() sends later tags to foreign() until this closes
        // or an integration point opens.
        push(elementFor(t, tag == T_math ? MathMl : Svg));
        return;
    }
    if (ignored[tag])
        return;
    reconstructFormatting();
    insert(t);
}

// An end tag whose element is not in scope is mostly dropped. The exceptions are p and br, which
// then count as elements of their own.
void HtmlDepthScan::bodyEnd(const Token &t)
{
    static const TagSet closingThrough =
        setOf({T_address, T_article, T_aside, T_blockquote, T_button, T_center, T_details, T_dialog, T_dir, T_div,
               T_dl, T_fieldset, T_figcaption, T_figure, T_footer, T_header, T_hgroup, T_listing, T_main, T_menu,
               T_nav, T_ol, T_pre, T_search, T_section, T_summary, T_ul});
    static const TagSet headings = setOf({T_h1, T_h2, T_h3, T_h4, T_h5, T_h6});
    static const TagSet formatting = setOf({T_a, T_b, T_big, T_code, T_em, T_font, T_i, T_nobr, T_s, T_small,
                                            T_strike, T_strong, T_tt, T_u});
    const Tag tag = t.tag;
    if (tag == T_template) {
        head(t);
        return;
    }
    if (tag == T_body || tag == T_html)
        return; // both stay open to the document's end
    if (closingThrough[tag] && !(tag == T_search && older())) {
        if (!inScope(tag))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        return;
    }
    if (tag == T_form) {
        // The older parser goes by the form it points to even in a
        // template, where it points to none.
        if (onStack(T_template))
            m_met |= OlderRules;
        if (!onStack(T_template) || older()) {
            // The form the pointer holds, not the nearest: taken out of the
            // stack wherever it stands, when it is in scope.
            const quint32 id = m_formId;
            const bool set = m_formOpen;
            // Cleared even when the form is not found below. In "<form><table><tr><td></form>" the
            // cell stops the search and the form stays open, yet a new form may begin.
            m_formOpen = false;
            if (!set)
                return;
            int at = -1;
            for (int j = int(m_open.size()) - 1; j >= 0; --j) {
                if (m_open[size_t(j)].id == id) {
                    at = j;
                    break;
                }
                if (boundary(m_open[size_t(j)], Scope::Default))
                    break;
            }
            if (at < 0)
                return;
            generateImpliedEndTags();
            // Looked up again because the implied end tags may have shortened the stack. Only the
            // form goes: in "<form><div></form>" the div stays open, one level less deep.
            eraseOpen(size_t(indexOf(id)));
            return;
        }
        if (!inScope(T_form))
            return;
        generateImpliedEndTags();
        popUntil(T_form);
        return;
    }
    if (tag == T_p) {
        // With no paragraph to close, the end tag makes an empty one, which counts for depth but
        // does not stay open.
        if (!inScope(T_p, Scope::Button)) {
            leaf();
            return;
        }
        generateImpliedEndTags(T_p);
        popUntil(T_p);
        return;
    }
    if (tag == T_li) {
        // A list in between blocks the search, so in "<li><ul></li>" the end tag is dropped.
        if (!inScope(T_li, Scope::ListItem))
            return;
        generateImpliedEndTags(T_li);
        popUntil(T_li);
        return;
    }
    if (tag == T_dd || tag == T_dt) {
        if (!inScope(tag))
            return;
        generateImpliedEndTags(tag);
        popUntil(tag);
        return;
    }
    if (headings[tag]) {
        // Any heading's end tag closes any open heading: "</h3>" ends an h1.
        if (!inScope(headings, Scope::Default))
            return;
        generateImpliedEndTags();
        popUntilAnyOf(headings);
        return;
    }
    if (formatting[tag]) {
        // When the agency declines, the tag goes on to the general rule at the end.
        if (adoptionAgency(t))
            return;
    }
    if (tag == T_applet || tag == T_marquee || tag == T_object) {
        if (!inScope(tag))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        return;
    }
    if (tag == T_br) {
        // Read as a line break; the older parser leaves a frameset still
        // allowed after it.
        reconstructFormatting();
        leaf();
        if (m_framesetOk)
            m_met |= OlderRules;
        if (!older())
            m_framesetOk = false;
        return;
    }
    // Any other end tag closes the nearest element of its name, unless an
    // element of HTML's special ones comes first. The older parser knows a
    // name it has no tag for as the same as any other such name.
    if (tag == Other && t.unknownToOlder && m_unknownHtmlCount > 0)
        m_met |= OlderRules;
    const bool alias = older() && tag == Other && t.unknownToOlder;
    // The counts settle a stray end tag without a walk down the stack.
    if (alias ? m_unknownHtmlCount == 0 : tag == Other ? m_otherCount.value(t.name) == 0 : m_htmlCount[tag] == 0)
        return; // nothing of its name is open
    if (alias)
        m_met |= OlderRules;
    for (size_t i = m_open.size(); i-- > 0;) {
        const Element &e = m_open[i];
        // With two names the older parser does not know, "<foo><bar></foo>" closes only bar by its
        // rules and leaves foo open; the newer rules close both.
        const bool same = e.ns == Html && e.tag == tag
                          && (tag != Other || e.name == t.name || (alias && e.unknownToOlder));
        if (same) {
            while (m_open.size() > i)
                pop();
            return;
        }
        // In "<span><div></span>" the div ends the search and the span stays open.
        if (special(e))
            return;
    }
}

// Leaves m_mode alone, so a table, cell or caption handing a tag on stays in its own mode unless a
// branch here changes it.
void HtmlDepthScan::body(const Token &t)
{
    if (t.end)
        bodyEnd(t);
    else
        bodyStart(t);
}

} // namespace EpubUtils::Nesting
