#include "epubnesting_p.h"

// The insertion modes that read a head's elements or stand in for a
// body: in head, in head noscript and after head (with leaving the head
// for the body), in template, in frameset and after frameset.

namespace EpubUtils::Nesting {

void HtmlDepthScan::head(const Token &t)
{
    // Elements of a head, read where they stand.
    if (t.end && t.tag != T_template)
        return;
    switch (t.tag) {
    case T_title:
        m_rawText = RawText::Rcdata;
        break;
    case T_style:
    case T_noframes:
        m_rawText = RawText::Raw;
        break;
    case T_script:
        m_rawText = RawText::Script;
        break;
    case T_template:
        if (t.end) {
            if (!onStack(T_template))
                return;
            generateImpliedEndTags(Other, true);
            popUntil(T_template);
            clearFormattingToMarker();
            if (!m_templateModes.empty())
                m_templateModes.pop_back();
            resetMode();
            return;
        }
        insert(t);
        insertMarker();
        m_framesetOk = false;
        m_mode = Mode::Template;
        m_templateModes.push_back(Mode::Template);
        return;
    default:
        break;
    }
    if (t.end)
        return;
    leaf(); // base, link, meta and the like, or what holds only text
}

void HtmlDepthScan::templateContent(const Token &t)
{
    const Tag tag = t.tag;
    if (t.end) {
        if (tag == T_template)
            head(t);
        return;
    }
    Mode next = Mode::Body;
    switch (tag) {
    case T_base:
    case T_basefont:
    case T_bgsound:
    case T_link:
    case T_meta:
    case T_noframes:
    case T_script:
    case T_style:
    case T_template:
    case T_title:
        head(t);
        return;
    case T_caption:
    case T_colgroup:
    case T_tbody:
    case T_tfoot:
    case T_thead:
        next = Mode::Table;
        break;
    case T_col:
        next = Mode::ColumnGroup;
        break;
    case T_tr:
        next = Mode::TableBody;
        break;
    case T_td:
    case T_th:
        next = Mode::Row;
        break;
    default:
        break;
    }
    if (!m_templateModes.empty())
        m_templateModes.back() = next;
    m_mode = next;
    m_reprocess = true;
}

void HtmlDepthScan::frameset(const Token &t)
{
    const Tag tag = t.tag;
    if (m_mode == Mode::AfterFrameset) {
        if (!t.end && tag == T_noframes)
            head(t);
        return;
    }
    if (!t.end) {
        if (tag == T_frameset)
            insert(t);
        else if (tag == T_frame)
            leaf();
        else if (tag == T_noframes)
            head(t);
        return;
    }
    if (tag == T_frameset && m_open.size() > 1) {
        pop();
        if (!top().is(T_frameset))
            m_mode = Mode::AfterFrameset;
    }
}

// Leaves the head for the body, which HTML begins with the first element
// or text that has no place in a head.
void HtmlDepthScan::leaveHead()
{
    if (m_mode == Mode::HeadNoscript && top().is(T_noscript))
        pop();
    if (m_mode != Mode::AfterHead && top().is(T_head))
        pop();
    Element bodyElement;
    bodyElement.tag = T_body;
    push(bodyElement);
    m_mode = Mode::Body;
}

// Before the body: the head's elements go into the head (a noscript there
// holds little, and only until something else comes), and whatever else
// comes begins the body.
void HtmlDepthScan::beforeBody(const Token &t)
{
    const Tag tag = t.tag;
    const bool headElement = tag == T_base || tag == T_basefont || tag == T_bgsound || tag == T_link
                             || tag == T_meta || tag == T_title || tag == T_noframes || tag == T_style
                             || tag == T_script || tag == T_template;
    if (m_mode == Mode::HeadNoscript) {
        if (t.end && tag == T_noscript) {
            pop();
            m_mode = Mode::Head;
            return;
        }
        if (!t.end && (tag == T_basefont || tag == T_bgsound || tag == T_link || tag == T_meta
                       || tag == T_noframes || tag == T_style)) {
            head(t);
            return;
        }
        if ((!t.end && (tag == T_html || tag == T_head || tag == T_noscript)) || (t.end && tag != T_br))
            return;
        pop();
        m_mode = Mode::Head;
        m_reprocess = true;
        return;
    }
    if (m_mode == Mode::Head) {
        if (!t.end) {
            if (tag == T_html || tag == T_head)
                return;
            if (tag == T_noscript) {
                insert(t);
                m_mode = Mode::HeadNoscript;
                return;
            }
            if (headElement) {
                head(t);
                return;
            }
        } else {
            if (tag == T_head) {
                if (top().is(T_head))
                    pop();
                m_mode = Mode::AfterHead;
                return;
            }
            if (tag == T_template) {
                head(t);
                return;
            }
            if (tag != T_body && tag != T_html && tag != T_br)
                return;
        }
        if (top().is(T_head))
            pop();
        m_mode = Mode::AfterHead;
    }
    // After the head.
    if (!t.end) {
        if (tag == T_html || tag == T_head)
            return;
        if (headElement) {
            // Read into the head again, as deep as its own elements.
            const size_t at = m_open.size();
            Element headElementAgain;
            headElementAgain.tag = T_head;
            push(headElementAgain);
            head(t);
            eraseOpen(at);
            return;
        }
        if (tag == T_body) {
            insert(t);
            m_framesetOk = false;
            m_mode = Mode::Body;
            return;
        }
        if (tag == T_frameset) {
            insert(t);
            m_mode = Mode::Frameset;
            return;
        }
    } else {
        if (tag == T_template) {
            head(t);
            return;
        }
        if (tag != T_body && tag != T_html && tag != T_br)
            return;
    }
    leaveHead();
    m_reprocess = true;
}

} // namespace EpubUtils::Nesting
