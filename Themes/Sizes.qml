import QtQuick

// Fixed sizes in logical pixels, grouped by the screen they serve. The two
// reals are ratios: a cover's height over its width, and the ring around
// the filters' notification dot. Constant while the program runs.
QtObject {
    // Controls, shared by all screens
    readonly property int control: 40
    readonly property int controlSmall: 32
    readonly property int controlTiny: 24
    readonly property int controlPadding: 16
    readonly property int border: 1
    readonly property int focusRing: 4
    readonly property int icon: 16
    readonly property int fieldIcon: 18
    readonly property int checkBox: 15
    readonly property int labelHint: 14
    readonly property int labelHintIcon: 8
    readonly property int scrollBar: 6
    readonly property int scrollBarInset: 2
    readonly property int tooltipPadding: 10
    readonly property int popoverContent: 280
    readonly property int paragraphSpacing: 10
    readonly property int collapsedText: 90
    readonly property int tabIndicator: 3
    readonly property int loadingDots: 80
    readonly property int loadingDot: 20
    // Header and profile
    readonly property int header: 64
    readonly property int logo: 32
    readonly property int headerLogo: 200
    readonly property int headerNavOffset: 54
    readonly property int avatar: 40
    readonly property int avatarChoice: 88
    // Bookshelf grid, covers and empty state
    readonly property int bookColumn: 140
    readonly property real coverAspect: 1.4375
    readonly property int coverBadge: 24
    readonly property int coverBadgeIcon: 18
    readonly property int coverBadgeShade: 56
    readonly property int emptyStateIcon: 52
    readonly property int emptyStateAction: 160
    // Smart queries and new shelves
    readonly property int smartShelfIcon: 15
    readonly property int smartQueryCount: 72
    readonly property int filterRemoveIcon: 12
    readonly property int filterMenu: 374
    readonly property int shelfOptionIcon: 32
    // Book details
    readonly property int detailsCover: 128
    readonly property int detailsCategoryPadding: 14
    // Modal dialogs
    readonly property int modal: 480
    readonly property int modalWide: 600
    readonly property int modalNarrow: 328
    readonly property int modalTop: 50
    // Update dialog
    readonly property int releaseNotes: 208
    readonly property int progressLine: 4
    // Uploads (adding books)
    readonly property int uploadRow: 31
    readonly property int uploadAction: 24
    readonly property int uploadRemoveIcon: 8
    readonly property int uploadRetryIcon: 10
    readonly property int uploadErrorIcon: 10
    readonly property int uploadErrorGap: 10
    // Appearance pictures in the settings
    readonly property int appearancePicture: 552
    readonly property int appearancePictureHeight: 320
    readonly property int appearanceRing: 2
    readonly property int appearanceDot: 8
    readonly property int appearanceDotInset: 4
    readonly property int appearanceNameGap: 14
    readonly property int appearanceNameIndent: 27
    // Breakpoints
    readonly property int breakpointLg: 992
    readonly property int sidebarBreakpoint: 1024
    readonly property int lendingCoverBreakpoint: 1200
    // Select Voice
    readonly property int voiceList: 400
    readonly property int voiceCardBorder: 2
    readonly property int voiceNameGap: 2
    readonly property int cardShadowOffset: 1
    readonly property int cardShadowBlur: 3
    readonly property int previewButton: 36
    readonly property int previewIcon: 20
    // Continue reading
    readonly property int readingStrip: 184
    readonly property int readingStripGap: 55
    readonly property int heroCard: 304
    readonly property int heroCover: 112
    readonly property int heroCoverHeight: 160
    readonly property int heroTextInset: 104
    readonly property int heroShadow: 30
    readonly property int heroShadowBlur: 20
    readonly property int progressRing: 24
    readonly property int progressStroke: 3
    readonly property int scrollerButton: 32
    readonly property int scrollerFade: 96
    // Shelves
    readonly property int shelfHeader: 48
    readonly property int shelfBooks: 288
    readonly property int shelfToggle: 8
    readonly property int shelfNav: 15
    readonly property int selectBookColumn: 92
    readonly property int selectBooksGrid: 470
    // Sidebar and title row
    readonly property int sidebar: 248
    readonly property int subnavToggle: 28
    readonly property int subnavChevron: 10
    readonly property int shelfTitle: 160
    // Search and filters
    readonly property int searchField: 226
    readonly property int searchIcon: 10
    readonly property int searchAction: 14
    readonly property int notificationDot: 4
    readonly property real notificationRing: 1.5
    readonly property int sortChevron: 8
    readonly property int optionList: 229
    readonly property int tagsPopover: 320
    readonly property int tagsFilter: 150
    readonly property int toggleChevron: 10
    readonly property int tagRemove: 7
    // Edit forms
    readonly property int coverChoice: 88
    readonly property int coverChoiceHeight: 126
    readonly property int coverChoiceIcon: 24
    readonly property int coverClearOffset: 4
    readonly property int inlineHint: 22
    readonly property int inlineHintIcon: 12
    readonly property int inlineHintOffset: 12
    readonly property int summaryRows: 5
    readonly property int noteRows: 5
    readonly property int multilinePadding: 9
    readonly property int languageMenu: 320
    // Reader bars and panels
    readonly property int toolButton: 32
    readonly property int backButtonX: 14
    readonly property int backButtonGap: 9
    readonly property int readerFooter: 78
    readonly property int readerStrip: 16
    readonly property int playButton: 48
    readonly property int playIcon: 18
    readonly property int mediaButton: 24
    readonly property int mediaIcon: 12
    readonly property int paginationGap: 10
    readonly property int paginationTop: 11
    readonly property int paginationLabelGap: 3
    readonly property int sliderThumb: 15
    readonly property int sliderTrack: 5
    readonly property int sliderArrow: 6
    readonly property int dockEdge: 12
    readonly property int dockChip: 24
    readonly property int dockChipIcon: 12
    readonly property int panelShadowOffset: 4
    readonly property int panelShadowBlur: 15
    readonly property int glowOffset: 6
    readonly property int glowBlur: 15
    readonly property int panelGutter: 56
    readonly property int panelTabGap: 45
    readonly property int panelTabPadding: 6
    readonly property int panelTabBottom: 15
    readonly property int tocIndent: 15
    readonly property int highlightList: 900
    readonly property int highlightBar: 3
    // Reader settings sheet, bookmarks and search
    readonly property int settingsSheet: 248
    readonly property int zoomOutLetter: 18
    readonly property int zoomInLetter: 28
    readonly property int settingIcon: 24
    readonly property int settingsSectionIcon: 10
    readonly property int settingsSectionPadding: 14
    readonly property int colorSwatch: 30
    readonly property int colorSwatchLabelGap: 7
    readonly property int colorPicker: 200
    readonly property int settingsPickerList: 200
    readonly property int settingsPickerListHeight: 176
    readonly property int marginButtonIcon: 12
    readonly property int bookmarkListWidth: 540
    readonly property int bookmarkDeleteIcon: 10
    readonly property int bookmarkButtonWidth: 16
    readonly property int bookmarkButtonHeight: 40
    readonly property int searchFormBottom: 15
    readonly property int searchResultPadding: 15
    // Highlights page
    readonly property int highlightCover: 88
    readonly property int highlightColorDot: 20
    readonly property int highlightColorCell: 24
    // Reviews page
    readonly property int reviewCover: 88
    readonly property int reviewRows: 5
    readonly property int reviewRatingGap: 11
    readonly property int loadMorePadding: 44
    readonly property int ratingStar: 10
    readonly property int ratingInputStar: 32
    readonly property int ratingInputRadius: 6
    // Libraries
    readonly property int libraryCard: 284
    readonly property int libraryCardHeight: 216
    readonly property int libraryLogo: 96
    readonly property int libraryLogoIcon: 48
    readonly property int libraryAccess: 24
    readonly property int libraryAccessIcon: 10
    readonly property int lendingCover: 264
    readonly property int lendingCoverNarrow: 184
    readonly property int lendingButton: 128
    readonly property int libraryAlertIcon: 16
    readonly property int navPill: 32
    readonly property int navPillCountPadding: 9
    readonly property int navPillCountBottom: 5
    readonly property int noticeShadowBlur: 64
}
