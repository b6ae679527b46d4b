/*
 * Reads tags inside tables and lists of options, each mode trying its own rules and handing the
 * rest on. Table bodies and rows pass them to table() and that to body(), cells and captions pass
 * them straight to body(), and selectInTable() to select(). A tag that implies a missing or
 * finished element makes or closes just that one, changes the mode and sets m_reprocess, on which
 * token() reads the same tag again. So "<table><td>" takes three passes for the td: one adds a
 * tbody, one a tr, and the last opens the cell, four levels deep with the table.
 */
#include "epubnesting_p.h"

// The insertion modes of tables (in table, in table body, in row, in
// cell, in caption, in column group) and of lists of options (in select,
// in select in table).

namespace EpubUtils::Nesting {

// Also reached from tableBody() and row(), so m_mode may be theirs on entry and stays so unless a
// branch sets it.
void HtmlDepthScan::table(const Token &t)
{
    // Clearing back to one of these closes stray content, so that a new part of the table stands
    // directly in it. The root and a template are in the set so the clearing stops there when no
    // table is open.
    static const TagSet context = setOf({T_table, T_template, T_html});
    const Tag tag = t.tag;
    if (!t.end) {
        switch (tag) {
        case T_caption:
            clearStackBackTo(context);
            insertMarker();
            insert(t);
            m_mode = Mode::Caption;
            return;
        case T_colgroup:
            clearStackBackTo(context);
            insert(t);
            m_mode = Mode::ColumnGroup;
            return;
        case T_col: {
            clearStackBackTo(context);
            // A col needs a group around it. The group is made here and the col read again by
            // columnGroup(), two levels below the table.
            Token group;
            group.tag = T_colgroup;
            insert(group);
            m_mode = Mode::ColumnGroup;
            m_reprocess = true;
            return;
        }
        case T_tbody:
        case T_tfoot:
        case T_thead:
            clearStackBackTo(context);
            insert(t);
            m_mode = Mode::TableBody;
            return;
        case T_td:
        case T_th:
        case T_tr: {
            clearStackBackTo(context);
            Token group;
            group.tag = T_tbody;
            insert(group);
            m_mode = Mode::TableBody;
            m_reprocess = true;
            return;
        }
        case T_table:
            // Here a table does not nest: "<table><table>" closes the first and reads the tag
            // again beside it. Nesting happens where body() gets the tag, as in a cell. With no
            // table in scope the tag is dropped, since there is nothing to close.
            if (!inScope(T_table, Scope::Table))
                return;
            popUntil(T_table);
            // The mode has to come from what is still open, as this table may itself have stood in
            // a cell of another.
            resetMode();
            m_reprocess = true;
            return;
        case T_style:
        case T_script:
        case T_template:
            head(t);
            return;
        case T_input:
            // A hidden input stays in the table; any other goes on to body().
            if (t.hiddenInput) {
                leaf();
                return;
            }
            break;
        case T_form:
            if (onStack(T_template) || m_formOpen)
                return;
            // The form holds nothing that follows, yet m_formOpen bars a second one until an end
            // tag clears it.
            leaf();
            m_formOpen = true;
            m_formId = 0; // popped at once: no end tag finds it open
            return;
        default:
            break;
        }
    } else {
        switch (tag) {
        case T_table:
            if (!inScope(T_table, Scope::Table))
                return;
            popUntil(T_table);
            resetMode();
            return;
        case T_body:
        case T_caption:
        case T_col:
        case T_colgroup:
        case T_html:
        case T_tbody:
        case T_td:
        case T_tfoot:
        case T_th:
        case T_thead:
        case T_tr:
            return;
        case T_template:
            head(t);
            return;
        default:
            break;
        }
    }
    // Anything else is moved out of the table, read as in a body.
    body(t);
}

void HtmlDepthScan::tableBody(const Token &t)
{
    // The stack is cleared back to the section, so a row lands right in it.
    static const TagSet context = setOf({T_tbody, T_tfoot, T_thead, T_template, T_html});
    static const TagSet sections = setOf({T_tbody, T_tfoot, T_thead});
    const Tag tag = t.tag;
    if (!t.end) {
        if (tag == T_tr) {
            clearStackBackTo(context);
            insert(t);
            m_mode = Mode::Row;
            return;
        }
        if (tag == T_th || tag == T_td) {
            clearStackBackTo(context);
            Token row;
            row.tag = T_tr;
            insert(row);
            m_mode = Mode::Row;
            m_reprocess = true;
            return;
        }
        if (tag == T_caption || tag == T_col || tag == T_colgroup || sections[tag]) {
            // A template whose content began with a row gets this mode with no section open.
            // Without the test, clearing would stop at the template and the pop would take the
            // template itself.
            if (!inScope(sections, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::Table;
            m_reprocess = true;
            return;
        }
    } else {
        if (sections[tag]) {
            if (!inScope(tag, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::Table;
            return;
        }
        // Closes the section only; the table itself closes when table() reads the tag again.
        if (tag == T_table) {
            if (!inScope(sections, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::Table;
            m_reprocess = true;
            return;
        }
        if (tag == T_body || tag == T_caption || tag == T_col || tag == T_colgroup || tag == T_html || tag == T_td
            || tag == T_th || tag == T_tr)
            return;
    }
    table(t);
}

// Entered with a tr open, or from a template whose content began with a cell, and then with none.
// Hence the scope tests before each pop.
void HtmlDepthScan::row(const Token &t)
{
    static const TagSet context = setOf({T_tr, T_template, T_html});
    static const TagSet sections = setOf({T_tbody, T_tfoot, T_thead});
    const Tag tag = t.tag;
    if (!t.end) {
        if (tag == T_th || tag == T_td) {
            clearStackBackTo(context);
            insert(t);
            m_mode = Mode::Cell;
            // Formatting begun in the cell is cleared back to this marker when it closes, so it
            // does not reach the next cell.
            insertMarker();
            return;
        }
        if (tag == T_caption || tag == T_col || tag == T_colgroup || sections[tag] || tag == T_tr) {
            if (!inScope(T_tr, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::TableBody;
            // Read again once the row is closed: in "<tr><tr>" the second row opens beside the
            // first.
            m_reprocess = true;
            return;
        }
    } else {
        if (tag == T_tr) {
            if (!inScope(T_tr, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::TableBody;
            return;
        }
        if (tag == T_table || sections[tag]) {
            // The section named has to be open as well as the row, or a stray "</tfoot>" would end
            // a row of a tbody. For "</table>" the row, the section and the table close in three
            // passes.
            if (sections[tag] && !inScope(tag, Scope::Table))
                return;
            if (!inScope(T_tr, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::TableBody;
            m_reprocess = true;
            return;
        }
        if (tag == T_body || tag == T_caption || tag == T_col || tag == T_colgroup || tag == T_html || tag == T_td
            || tag == T_th)
            return;
    }
    table(t);
}

void HtmlDepthScan::cell(const Token &t)
{
    static const TagSet cells = setOf({T_td, T_th});
    const Tag tag = t.tag;
    if (t.end) {
        if (cells[tag]) {
            // Has to be the same kind of cell: "</th>" leaves an open td as it is.
            if (!inScope(tag, Scope::Table))
                return;
            generateImpliedEndTags();
            popUntil(tag);
            clearFormattingToMarker();
            m_mode = Mode::Row;
            return;
        }
        if (tag == T_body || tag == T_caption || tag == T_col || tag == T_colgroup || tag == T_html)
            return;
        if (tag == T_table || tag == T_tbody || tag == T_tfoot || tag == T_thead || tag == T_tr) {
            // Tested before closing, so an end tag for a part that is not open does not end the
            // cell.
            if (!inScope(tag, Scope::Table))
                return;
            closeCell();
            m_reprocess = true;
            return;
        }
    } else if (tag == T_caption || tag == T_col || tag == T_colgroup || tag == T_tbody || tag == T_td
               || tag == T_tfoot || tag == T_th || tag == T_thead || tag == T_tr) {
        if (!inScope(cells, Scope::Table))
            return;
        // In "<td>1<td>2" the second tag closes the first cell and is read again by the row, so
        // the cells stand side by side.
        closeCell();
        m_reprocess = true;
        return;
    }
    body(t);
}

void HtmlDepthScan::caption(const Token &t)
{
    const Tag tag = t.tag;
    // Besides its own end tag, a caption ends at the table's end tag and at the start of any other
    // part of the table.
    const bool closes = (t.end && (tag == T_caption || tag == T_table))
                        || (!t.end
                            && (tag == T_caption || tag == T_col || tag == T_colgroup || tag == T_tbody
                                || tag == T_td || tag == T_tfoot || tag == T_th || tag == T_thead || tag == T_tr));
    if (closes) {
        if (!inScope(T_caption, Scope::Table))
            return;
        generateImpliedEndTags();
        popUntil(T_caption);
        clearFormattingToMarker();
        m_mode = Mode::Table;
        // Only the caption's own end tag is used up here; any other still has its work to do in
        // table().
        m_reprocess = !(t.end && tag == T_caption);
        return;
    }
    if (t.end
        && (tag == T_body || tag == T_col || tag == T_colgroup || tag == T_html || tag == T_tbody || tag == T_td
            || tag == T_tfoot || tag == T_th || tag == T_thead || tag == T_tr))
        return;
    body(t);
}

void HtmlDepthScan::columnGroup(const Token &t)
{
    const Tag tag = t.tag;
    if (!t.end && tag == T_html)
        return;
    if (!t.end && tag == T_col) {
        leaf();
        return;
    }
    if (t.end && tag == T_colgroup) {
        if (!top().is(T_colgroup))
            return;
        pop();
        m_mode = Mode::Table;
        return;
    }
    if (t.end && tag == T_col)
        return;
    if (tag == T_template) {
        head(t);
        return;
    }
    // A template whose content began with a col has this mode without a group on top; popping
    // would then remove something else, so the tag is dropped.
    if (!top().is(T_colgroup))
        return;
    // Whatever has no place in a group ends it: "<colgroup><tr>" closes the group, and table()
    // then makes a tbody for the row.
    pop();
    m_mode = Mode::Table;
    m_reprocess = true;
}

void HtmlDepthScan::select(const Token &t)
{
    const Tag tag = t.tag;
    if (!t.end) {
        switch (tag) {
        case T_option:
            if (top().is(T_option))
                pop();
            insert(t);
            return;
        case T_optgroup:
            // The option goes first, since it hides the group beneath it.
            // "<optgroup><option><optgroup>" closes both, and the groups stand side by side.
            if (top().is(T_option))
                pop();
            if (top().is(T_optgroup))
                pop();
            insert(t);
            return;
        case T_select:
            if (!inScope(T_select, Scope::Select))
                return;
            // A select's start tag inside a select acts as its end tag and is used up: no new one
            // opens.
            popUntil(T_select);
            resetMode();
            return;
        case T_input:
        case T_keygen:
        case T_textarea:
            if (!inScope(T_select, Scope::Select))
                return;
            // These cannot stand in a select, so it closes and the tag is read again in the mode
            // around it.
            popUntil(T_select);
            resetMode();
            m_reprocess = true;
            return;
        case T_script:
        case T_template:
            head(t);
            return;
        default:
            return; // nothing else opens in a list of options
        }
    }
    switch (tag) {
    case T_optgroup:
        // The option closes along only when it stands directly in a group, so a stray end tag
        // leaves a lone option open. The size test keeps the index in range.
        if (top().is(T_option) && m_open.size() > 1 && m_open[m_open.size() - 2].is(T_optgroup))
            pop();
        if (top().is(T_optgroup))
            pop();
        return;
    case T_option:
        if (top().is(T_option))
            pop();
        return;
    case T_select:
        if (!inScope(T_select, Scope::Select))
            return;
        popUntil(T_select);
        resetMode();
        return;
    case T_template:
        head(t);
        return;
    default:
        return;
    }
}

void HtmlDepthScan::selectInTable(const Token &t)
{
    const Tag tag = t.tag;
    if (tag == T_caption || tag == T_table || tag == T_tbody || tag == T_tfoot || tag == T_thead || tag == T_tr
        || tag == T_td || tag == T_th) {
        // A start tag closes the select in any case, an end tag only when the part it names is
        // open around it.
        if (t.end && !inScope(tag, Scope::Table))
            return;
        // In "<td><select><tr>" the select closes, the mode goes back to the cell's, and the tr
        // read again there closes the cell.
        popUntil(T_select);
        resetMode();
        m_reprocess = true;
        return;
    }
    select(t);
}

} // namespace EpubUtils::Nesting
