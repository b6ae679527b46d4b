<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The English forms of the texts that take a count: the source text is
     written once with "(s)", and these are its singular and plural. -->
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>BookSearchDetailsPopup</name>
    <message numerus="yes">
        <source>Show %n more tag(s)</source>
        <translation>
            <numerusform>Show %n more tag</numerusform>
            <numerusform>Show %n more tags</numerusform>
        </translation>
    </message>
</context>
</TS>
