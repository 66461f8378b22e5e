# What the window never shows or reads, left out of every Qt built here for
# another platform: style sheets, the Fusion style, dialogs and widgets it
# has none of, image formats besides its own BMP and PNG, PDF, Markdown and
# ODF. Sourced by windows/build-qt.sh and web/build-qt.sh, whose caches are
# keyed on the options, these among them.
# shellcheck shell=bash disable=SC2034 # used by the scripts that source it
qt_unused_features=(
    -no-gif -no-ico
    -no-feature-style-fusion -no-feature-style-stylesheet
    -no-feature-pdf -no-feature-movie -no-feature-sessionmanager
    -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
    -no-feature-imageformat_ppm -no-feature-imageformat_xbm
    -no-feature-colordialog -no-feature-filedialog -no-feature-fontdialog -no-feature-inputdialog
    -no-feature-progressdialog -no-feature-wizard -no-feature-errormessage
    -no-feature-calendarwidget -no-feature-datetimeedit -no-feature-mdiarea -no-feature-dial
    -no-feature-lcdnumber -no-feature-splashscreen -no-feature-keysequenceedit
    -no-feature-undocommand -no-feature-undostack -no-feature-undogroup -no-feature-undoview
    -no-feature-graphicsview -no-feature-systemtrayicon -no-feature-tabletevent
)
