// Generated from SVG file ui\LoginWizard\resources\signin_illustration.svg
// by scripts/svg2shapeqml.py; edit the drawing, not this file.
import QtQuick
import QtQuick.Shapes

Item {
    id: root
    implicitWidth: 474
    implicitHeight: 373
    transform: [
        Scale {
            xScale: root.width / root.implicitWidth
            yScale: root.height / root.implicitHeight
        }
    ]
    Shape {
        antialiasing: true
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#66d3dcea"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 20 345 Q 0 207.5 97.4 207.5 Q 114.6 82.5 213.5 125 Q 286.6 32.5 355.4 170 Q 458.6 182.5 450 345 L 20 345 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff434a8a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 34 318 L 172 318 Q 178 318 178 324 L 178 342 Q 178 348 172 348 L 34 348 Q 28 348 28 342 L 28 324 Q 28 318 34 318 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 32 340 L 174 340 Q 178 340 178 344 L 178 344 Q 178 348 174 348 L 32 348 Q 28 348 28 344 L 28 344 Q 28 340 32 340 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 40 326 L 150 326 L 150 330 L 40 330 L 40 326 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 40 334 L 120 334 L 120 337 L 40 337 L 40 334 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff2c7aff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 50 288 L 166 288 Q 172 288 172 294 L 172 312 Q 172 318 166 318 L 50 318 Q 44 318 44 312 L 44 294 Q 44 288 50 288 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 56 300 L 150 300 L 150 304 L 56 304 L 56 300 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffabafce"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 42 262 L 150 262 Q 156 262 156 268 L 156 282 Q 156 288 150 288 L 42 288 Q 36 288 36 282 L 36 268 Q 36 262 42 262 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#66d3dcea"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 40 100 Q 34 67 59.8 67 Q 64.2 37 89.5 47.2 Q 108.2 25 125.8 58 Q 152.2 61 150 100 L 40 100 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 118 96 L 237 112 L 356 96 L 356 300 L 237 316 L 118 300 L 118 96 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff2c7aff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 108 92 L 237 108 L 237 322 L 108 306 Q 104 200 108 92 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff2c7aff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 366 92 L 237 108 L 237 322 L 366 306 Q 370 200 366 92 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 124 292 L 237 308 L 350 292 L 350 298 L 237 314 L 124 298 L 124 292 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 124 86 Q 180 80 236 100 L 236 302 Q 180 284 124 290 L 124 86 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 238 100 Q 294 80 350 86 L 350 290 Q 294 284 238 302 L 238 100 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffedf1f7"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 234 100 L 240 100 L 240 302 L 234 302 L 234 100 " }
        }
        ShapePath {
            strokeColor: "#ff21254a"
            strokeWidth: 1.55448
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 124 88 L 124 290 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffedf1f7"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 138.5 112 L 223.5 112 Q 226 112 226 114.5 L 226 114.5 Q 226 117 223.5 117 L 138.5 117 Q 136 117 136 114.5 L 136 114.5 Q 136 112 138.5 112 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffedf1f7"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 138.5 126 L 213.5 126 Q 216 126 216 128.5 L 216 128.5 Q 216 131 213.5 131 L 138.5 131 Q 136 131 136 128.5 L 136 128.5 Q 136 126 138.5 126 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffedf1f7"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 138.5 140 L 225.5 140 Q 228 140 228 142.5 L 228 142.5 Q 228 145 225.5 145 L 138.5 145 Q 136 145 136 142.5 L 136 142.5 Q 136 140 138.5 140 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffedf1f7"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 138.5 154 L 197.5 154 Q 200 154 200 156.5 L 200 156.5 Q 200 159 197.5 159 L 138.5 159 Q 136 159 136 156.5 L 136 156.5 Q 136 154 138.5 154 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffedf1f7"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 138.5 220 L 221.5 220 Q 224 220 224 222.5 L 224 222.5 Q 224 225 221.5 225 L 138.5 225 Q 136 225 136 222.5 L 136 222.5 Q 136 220 138.5 220 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffedf1f7"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 138.5 234 L 209.5 234 Q 212 234 212 236.5 L 212 236.5 Q 212 239 209.5 239 L 138.5 239 Q 136 239 136 236.5 L 136 236.5 Q 136 234 138.5 234 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffedf1f7"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 138.5 248 L 191.5 248 Q 194 248 194 250.5 L 194 250.5 Q 194 253 191.5 253 L 138.5 253 Q 136 253 136 250.5 L 136 250.5 Q 136 248 138.5 248 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffedf1f7"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 254 190 L 334 190 Q 338 190 338 194 L 338 242 Q 338 246 334 246 L 254 246 Q 250 246 250 242 L 250 194 Q 250 190 254 190 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 254 126 L 328 126 Q 330 126 330 128 L 330 128 Q 330 130 328 130 L 254 130 Q 252 130 252 128 L 252 128 Q 252 126 254 126 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 254 138 L 336 138 Q 338 138 338 140 L 338 140 Q 338 142 336 142 L 254 142 Q 252 142 252 140 L 252 140 Q 252 138 254 138 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 254 150 L 310 150 Q 312 150 312 152 L 312 152 Q 312 154 310 154 L 254 154 Q 252 154 252 152 L 252 152 Q 252 150 254 150 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 254 162 L 330 162 Q 332 162 332 164 L 332 164 Q 332 166 330 166 L 254 166 Q 252 166 252 164 L 252 164 Q 252 162 254 162 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 254 256 L 320 256 Q 322 256 322 258 L 322 258 Q 322 260 320 260 L 254 260 Q 252 260 252 258 L 252 258 Q 252 256 254 256 " }
        }
        ShapePath {
            strokeColor: "#ff21254a"
            strokeWidth: 1.16586
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 289.293 107.589 L 300.563 107.589 " }
        }
        ShapePath {
            strokeColor: "#ff21254a"
            strokeWidth: 1.16586
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 252 272 Q 262 264 272 272 Q 282 280 292 272 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 254 280 L 306 280 Q 308 280 308 282 L 308 282 Q 308 284 306 284 L 254 284 Q 252 284 252 282 L 252 282 Q 252 280 254 280 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 334 276 Q 334 277.657 332.828 278.828 Q 331.657 280 330 280 Q 328.343 280 327.172 278.828 Q 326 277.657 326 276 Q 326 274.343 327.172 273.172 Q 328.343 272 330 272 Q 331.657 272 332.828 273.172 Q 334 274.343 334 276 " }
        }
        ShapePath {
            strokeColor: "#ff21254a"
            strokeWidth: 6.21792
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 252 114 L 284 114 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff21254a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 306 216 L 328 216 Q 330 216 330 218 L 330 218 Q 330 220 328 220 L 306 220 Q 304 220 304 218 L 304 218 Q 304 216 306 216 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffff7171"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 294 80 L 306 80 L 306 124 L 300 117 L 294 124 L 294 80 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffedf1f7"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 430 30 L 458 30 L 458 36 L 439 58 L 458 58 L 458 64 L 428 64 L 428 58 L 447 36 L 430 36 L 430 30 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff434a8a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 392 108 Q 392 118.718 386.641 128 Q 381.282 137.282 372 142.641 Q 362.718 148 352 148 Q 341.282 148 332 142.641 Q 322.718 137.282 317.359 128 Q 312 118.718 312 108 Q 312 97.282 317.359 88 Q 322.718 78.718 332 73.359 Q 341.282 68 352 68 Q 362.718 68 372 73.359 Q 381.282 78.718 386.641 88 Q 392 97.282 392 108 M 385 108 Q 385 99.158 380.579 91.5 Q 376.158 83.842 368.5 79.421 Q 360.842 75 352 75 Q 343.158 75 335.5 79.421 Q 327.842 83.842 323.421 91.5 Q 319 99.158 319 108 Q 319 116.842 323.421 124.5 Q 327.842 132.158 335.5 136.579 Q 343.158 141 352 141 Q 360.842 141 368.5 136.579 Q 376.158 132.158 380.579 124.5 Q 385 116.842 385 108 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff2c7aff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 460 170 Q 460 176.627 455.899 181.314 Q 451.799 186 446 186 Q 440.201 186 436.101 181.314 Q 432 176.627 432 170 Q 432 163.373 436.101 158.686 Q 440.201 154 446 154 Q 451.799 154 455.899 158.686 Q 460 163.373 460 170 M 454 170 Q 454 165.858 451.657 162.929 Q 449.314 160 446 160 Q 442.686 160 440.343 162.929 Q 438 165.858 438 170 Q 438 174.142 440.343 177.071 Q 442.686 180 446 180 Q 449.314 180 451.657 177.071 Q 454 174.142 454 170 M 448 178 L 454 176 L 464 190 L 458 192 L 448 178 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 380.288
                y1: 52.7472
                x2: 323.784
                y2: 162.315
                GradientStop { position: 0; color: "#662c7aff" }
                GradientStop { position: 1; color: "#00ffffff" }
            }
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 385 108 Q 385 116.842 380.579 124.5 Q 376.158 132.158 368.5 136.579 Q 360.842 141 352 141 Q 343.158 141 335.5 136.579 Q 327.842 132.158 323.421 124.5 Q 319 116.842 319 108 Q 319 99.158 323.421 91.5 Q 327.842 83.842 335.5 79.421 Q 343.158 75 352 75 Q 360.842 75 368.5 79.421 Q 376.158 83.842 380.579 91.5 Q 385 99.158 385 108 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffd3dcea"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 340 126 L 349 92 L 355 92 L 364 126 L 358 126 L 355.5 117 L 348.5 117 L 346 126 L 340 126 M 350 111 L 352 103 L 354 111 L 350 111 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 330 100 Q 334 84 348 80 Q 338 88 336 102 L 330 100 " }
        }
        ShapePath {
            strokeColor: "#ff191d44"
            strokeWidth: 11.6586
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 378 136 L 390 148 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff434a8a"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 392 144 L 424 176 Q 430 184 424 190 Q 418 196 410 190 L 378 158 L 392 144 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffabafce"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 384 140 L 394 150 L 380 164 L 370 154 L 384 140 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffabafce"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 420 172 L 430 182 Q 432 192 422 194 L 412 184 L 420 172 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 205 322 L 345 322 Q 350 322 350 327 L 350 347 Q 350 352 345 352 L 205 352 Q 200 352 200 347 L 200 327 Q 200 322 205 322 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff32a071"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 201 318 L 349 318 Q 354 318 354 323 L 354 325 Q 354 330 349 330 L 201 330 Q 196 330 196 325 L 196 323 Q 196 318 201 318 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff79cf76"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 201 340 L 349 340 Q 354 340 354 345 L 354 349 Q 354 354 349 354 L 201 354 Q 196 354 196 349 L 196 345 Q 196 340 201 340 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 330 318 L 342 318 L 342 354 L 330 354 L 330 318 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff32a071"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 330 318 L 342 318 L 342 354 L 330 354 L 330 318 " }
        }
        ShapePath {
            strokeColor: "#ff21254a"
            strokeWidth: 1.55448
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 330 330 L 330 342 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#fffed000"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 420 238 Q 420 214 440 214 Q 460 214 460 238 Q 460 250 450 260 L 450 270 L 430 270 L 430 260 Q 420 250 420 238 " }
        }
        ShapePath {
            strokeColor: "#ff282b4b"
            strokeWidth: 1.55448
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 435 268 L 435 250 L 432 244 " }
        }
        ShapePath {
            strokeColor: "#ff282b4b"
            strokeWidth: 1.55448
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 445 268 L 445 250 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 430 270 L 450 270 Q 452 270 452 272 L 452 273 Q 452 275 450 275 L 430 275 Q 428 275 428 273 L 428 272 Q 428 270 430 270 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffd4d6ef"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 430 276 L 450 276 Q 452 276 452 278 L 452 279 Q 452 281 450 281 L 430 281 Q 428 281 428 279 L 428 278 Q 428 276 430 276 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 432 282 L 448 282 Q 450 282 450 284 L 450 285 Q 450 287 448 287 L 432 287 Q 430 287 430 285 L 430 284 Q 430 282 432 282 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffd4d6ef"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 430 276 L 450 276 L 450 280 L 430 280 L 430 276 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 434 288 L 446 288 Q 446 294 440 294 Q 434 294 434 288 " }
        }
        ShapePath {
            strokeColor: "#ffffffff"
            strokeWidth: 1.55448
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 432 244 Q 432.8 238 433.6 244 Q 434.4 250 435.2 244 Q 436 238 436.8 244 Q 437.6 250 438.4 244 Q 439.2 238 440 244 Q 440.8 250 441.6 244 Q 442.4 238 443.2 244 Q 444 250 444.8 244 Q 445.6 238 446.4 244 Q 447.2 250 448 244 L 448 244 L 445 250 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff00d2ff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 70 140 L 70 112 L 92 106 L 92 134 Q 92 142 84 142 Q 78 142 78 136 Q 78 130 86 130 L 88 130 L 88 116 L 74 120 L 74 140 Q 74 148 66 148 Q 60 148 60 142 Q 60 136 68 136 L 70 140 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff79cf76"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 196 178 L 214 168 L 214 200 L 196 190 L 196 178 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff79cf76"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 152 166 L 190 166 Q 196 166 196 172 L 196 196 Q 196 202 190 202 L 152 202 Q 146 202 146 196 L 146 172 Q 146 166 152 166 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 164 174 L 180 184 L 164 194 L 164 174 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff79cf76"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 164 160 Q 164 163.314 161.657 165.657 Q 159.314 168 156 168 Q 152.686 168 150.343 165.657 Q 148 163.314 148 160 Q 148 156.686 150.343 154.343 Q 152.686 152 156 152 Q 159.314 152 161.657 154.343 Q 164 156.686 164 160 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff79cf76"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 186 160 Q 186 163.314 183.657 165.657 Q 181.314 168 178 168 Q 174.686 168 172.343 165.657 Q 170 163.314 170 160 Q 170 156.686 172.343 154.343 Q 174.686 152 178 152 Q 181.314 152 183.657 154.343 Q 186 156.686 186 160 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#fffefeff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 401 330 Q 401 331.243 400.121 332.121 Q 399.243 333 398 333 Q 396.757 333 395.879 332.121 Q 395 331.243 395 330 Q 395 328.757 395.879 327.879 Q 396.757 327 398 327 Q 399.243 327 400.121 327.879 Q 401 328.757 401 330 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#fffefeff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 413 330 Q 413 331.243 412.121 332.121 Q 411.243 333 410 333 Q 408.757 333 407.879 332.121 Q 407 331.243 407 330 Q 407 328.757 407.879 327.879 Q 408.757 327 410 327 Q 411.243 327 412.121 327.879 Q 413 328.757 413 330 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#fffefeff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 425 330 Q 425 331.243 424.121 332.121 Q 423.243 333 422 333 Q 420.757 333 419.879 332.121 Q 419 331.243 419 330 Q 419 328.757 419.879 327.879 Q 420.757 327 422 327 Q 423.243 327 424.121 327.879 Q 425 328.757 425 330 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff00d2ff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 394 310 L 428 310 Q 442 310 442 324 L 442 336 Q 442 350 428 350 L 394 350 Q 380 350 380 336 L 380 324 Q 380 310 394 310 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff00d2ff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 392 346 L 404 346 L 388 362 L 392 346 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 401.5 330 Q 401.5 331.45 400.475 332.475 Q 399.45 333.5 398 333.5 Q 396.55 333.5 395.525 332.475 Q 394.5 331.45 394.5 330 Q 394.5 328.55 395.525 327.525 Q 396.55 326.5 398 326.5 Q 399.45 326.5 400.475 327.525 Q 401.5 328.55 401.5 330 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 414.5 330 Q 414.5 331.45 413.475 332.475 Q 412.45 333.5 411 333.5 Q 409.55 333.5 408.525 332.475 Q 407.5 331.45 407.5 330 Q 407.5 328.55 408.525 327.525 Q 409.55 326.5 411 326.5 Q 412.45 326.5 413.475 327.525 Q 414.5 328.55 414.5 330 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 427.5 330 Q 427.5 331.45 426.475 332.475 Q 425.45 333.5 424 333.5 Q 422.55 333.5 421.525 332.475 Q 420.5 331.45 420.5 330 Q 420.5 328.55 421.525 327.525 Q 422.55 326.5 424 326.5 Q 425.45 326.5 426.475 327.525 Q 427.5 328.55 427.5 330 " }
        }
        ShapePath {
            strokeColor: "#ff191d44"
            strokeWidth: 1.55448
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 381 139 L 371 149 " }
        }
        ShapePath {
            strokeColor: "#ffedf1f7"
            strokeWidth: 5.44068
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 380 214 Q 384 216 382 218 Q 378 220 384 222 Q 388 224 386 226 Q 382 228 388 230 Q 392 232 390 234 Q 386 236 392 238 Q 396 240 394 242 Q 390 244 396 246 Q 400 248 398 250 Q 394 252 400 254 Q 404 256 402 258 Q 398 260 404 262 Q 408 264 406 266 Q 402 268 408 270 Q 412 272 410 274 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#fffed000"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 468 114.5 Q 468.99 119.01 473.5 120 Q 468.99 120.99 468 125.5 Q 467.01 120.99 462.5 120 Q 467.01 119.01 468 114.5 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#fffed000"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 186 353 Q 187.26 358.74 193 360 Q 187.26 361.26 186 367 Q 184.74 361.26 179 360 Q 184.74 358.74 186 353 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#fffed000"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 260 21 Q 261.62 28.38 269 30 Q 261.62 31.62 260 39 Q 258.38 31.62 251 30 Q 258.38 28.38 260 21 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#fffed000"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 20 202 Q 21.44 208.56 28 210 Q 21.44 211.44 20 218 Q 18.56 211.44 12 210 Q 18.56 208.56 20 202 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 110 55 Q 111.26 60.74 117 62 Q 111.26 63.26 110 69 Q 108.74 63.26 103 62 Q 108.74 60.74 110 55 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 372 291 Q 372.9 295.1 377 296 Q 372.9 296.9 372 301 Q 371.1 296.9 367 296 Q 371.1 295.1 372 291 " }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ffffffff"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 462 294 Q 463.08 298.92 468 300 Q 463.08 301.08 462 306 Q 460.92 301.08 456 300 Q 460.92 298.92 462 294 " }
        }
    }
}
