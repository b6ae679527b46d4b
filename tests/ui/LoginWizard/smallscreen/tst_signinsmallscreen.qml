import QtQuick
import QtQuick.Window
import QtTest
import Network
import LoginWizard

// On a 1000 × 640 screen the window takes what the screen has room for and
// can be made no smaller than that, nor larger than 1510 × 960.
TestCase {
    id: testCase
    name: "SignInSmallScreen"
    width: 100
    height: 100
    visible: true
    when: windowShown

    Component {
        id: authComponent
        Auth {}
    }
    Component {
        id: windowComponent
        LoginWizardWindow {}
    }

    function test_sizeLimitsFollowTheScreen() {
        compare(Screen.width, 1000)
        compare(Screen.height, 640)
        const auth = createTemporaryObject(authComponent, testCase)
        const window = createTemporaryObject(windowComponent, testCase, { auth: auth })
        window.show()
        const placement = window.placement
        verify(placement.width <= 1000 && placement.width > 0, "width " + placement.width)
        verify(placement.height <= 640 && placement.height > 0, "height " + placement.height)
        compare(window.width, placement.width)
        compare(window.height, placement.height)
        compare(window.x, placement.x)
        compare(window.y, placement.y)
        compare(window.minimumWidth, placement.width)
        compare(window.minimumHeight, placement.height)
        compare(window.maximumWidth, 1510)
        compare(window.maximumHeight, 960)
        // Centred on the screen.
        verify(Math.abs(placement.x + placement.width / 2 - 500) <= 1)
        verify(Math.abs(placement.y + placement.height / 2 - 320) <= 1)
    }
}
