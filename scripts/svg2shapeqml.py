#!/usr/bin/env python3
"""Turns an SVG drawing made of plain paths into a QML component of one Shape.

The drawing must hold only <path> elements whose data uses the absolute
commands M, L and Q, each with a plain fill colour (with an optional
fill-opacity), a fill of one linear gradient in user space, or a stroke (no
path both fills and strokes). The component keeps the drawing's own size as
its implicit size and stretches the drawing over whatever size it is given.

    scripts/svg2shapeqml.py ui/LoginWizard/resources/signin_illustration.svg \
        ui/LoginWizard/SignInIllustration.qml
"""
import re
import sys
import xml.etree.ElementTree as ET

SVG = '{http://www.w3.org/2000/svg}'
CAPS = {'round': 'ShapePath.RoundCap', 'butt': 'ShapePath.FlatCap', 'square': 'ShapePath.SquareCap'}


def number(text):
    value = float(text)
    out = '%.6g' % value
    if 'e' in out or value < 0:
        raise SystemExit('number out of the path form: %s' % text)
    return out


def path_data(d):
    tokens = re.findall(r'[MLQ]|[0-9]*\.?[0-9]+', d)
    if re.sub(r'[MLQ0-9.\s]', '', d):
        raise SystemExit('only M, L and Q are supported: %s' % d[:40])
    out = []
    for token in tokens:
        out.append(token if token in 'MLQ' else number(token))
    return ' '.join(out) + ' '


def colour(value, opacity=1.0):
    value = value.strip().lower()
    if not re.fullmatch(r'#[0-9a-f]{6}', value):
        raise SystemExit('colours must be #rrggbb: %s' % value)
    return '#%02x%s' % (round(float(opacity) * 255), value[1:])


def main(source, target):
    root = ET.parse(source).getroot()
    width, height = number(root.get('width')), number(root.get('height'))
    gradients = {}
    for g in root.iter(SVG + 'linearGradient'):
        stops = [(number(s.get('offset')), colour(s.get('stop-color'), s.get('stop-opacity', '1')))
                 for s in g.iter(SVG + 'stop')]
        gradients[g.get('id')] = ([number(g.get(k)) for k in ('x1', 'y1', 'x2', 'y2')], stops)

    windows_path = source.replace('/', '\\')
    lines = [
        '// Generated from SVG file %s' % windows_path,
        '// by scripts/svg2shapeqml.py; edit the drawing, not this file.',
        'import QtQuick',
        'import QtQuick.Shapes',
        '',
        'Item {',
        '    id: root',
        '    implicitWidth: %s' % width,
        '    implicitHeight: %s' % height,
        '    transform: [',
        '        Scale {',
        '            xScale: root.width / root.implicitWidth',
        '            yScale: root.height / root.implicitHeight',
        '        }',
        '    ]',
        '    Shape {',
        '        antialiasing: true',
    ]
    for p in root.iter(SVG + 'path'):
        fill = p.get('fill', 'none')
        stroke = p.get('stroke', 'none')
        if fill != 'none' and stroke != 'none':
            raise SystemExit('a path both fills and strokes')
        lines.append('        ShapePath {')
        if stroke != 'none':
            lines += [
                '            strokeColor: "%s"' % colour(stroke, p.get('stroke-opacity', '1')),
                '            strokeWidth: %s' % number(p.get('stroke-width', '1')),
                '            capStyle: %s' % CAPS[p.get('stroke-linecap', 'butt')],
                '            joinStyle: ShapePath.MiterJoin',
                '            miterLimit: %s' % number(p.get('stroke-miterlimit', '4')),
                '            fillColor: "transparent"',
            ]
        else:
            lines.append('            strokeColor: "transparent"')
            m = re.fullmatch(r'url\(#(.+)\)', fill)
            if m:
                (x1, y1, x2, y2), stops = gradients[m.group(1)]
                lines += [
                    '            fillGradient: LinearGradient {',
                    '                x1: %s' % x1,
                    '                y1: %s' % y1,
                    '                x2: %s' % x2,
                    '                y2: %s' % y2,
                ]
                for offset, c in stops:
                    lines.append('                GradientStop { position: %s; color: "%s" }' % (offset, c))
                lines.append('            }')
            else:
                lines.append('            fillColor: "%s"' % colour(fill, p.get('fill-opacity', '1')))
        lines += [
            '            fillRule: ShapePath.WindingFill',
            '            PathSvg { path: "%s" }' % path_data(p.get('d')),
            '        }',
        ]
    lines += ['    }', '}', '']
    with open(target, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
