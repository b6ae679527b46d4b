import QtQuick
import QtQuick.Window
import QtTest
import Controls
import PaperloomTest

// A 40 × 40 avatar asks the "cached" provider for its size in physical
// pixels: 40 × 40 at a ratio of 1, 50 × 50 at 1.25.
TestCase {
    id: testCase
    name: "UserAvatarSize"
    width: 100
    height: 100
    visible: true
    when: windowShown

    Component {
        id: avatarComponent
        UserAvatar { width: 40; height: 40 }
    }

    function test_requestedAtPhysicalSize() {
        const ratio = Screen.devicePixelRatio
        verify(ratio === 1 || ratio === 1.25, "ratio " + ratio)
        ImageRequests.clear()
        const avatar = createTemporaryObject(avatarComponent, testCase,
                                             { source: "https://example.org/avatar-dpr" + ratio + ".png" })
        tryCompare(avatar, "ready", true)
        const requests = ImageRequests.requests().filter(r => r.provider === "cached")
        compare(requests.length, 1)
        compare(requests[0].width, Math.ceil(40 * ratio))
        compare(requests[0].height, Math.ceil(40 * ratio))
    }
}
