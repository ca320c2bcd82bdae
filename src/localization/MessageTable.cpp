/*
 * Holds the built-in English texts as a static table of key and UTF-16 text pairs, hands the whole
 * table out as a span and looks single keys up in it. Other code indexes its own per-key data by
 * position in this table, so the table's order is part of its contract. Lookups scan the table
 * from the start and compare keys byte by byte.
 */
#include "MessageTable.h"

#include <cstring>

namespace orlin {

namespace {

// Keys are plain ASCII C strings and texts are UTF-16 literals. Both live for the whole run, so
// pointers into the table never dangle. Adding, removing or reordering an entry changes the index
// every caller uses for the entries after it.
const MessageEntry kMessages[] = {
    {"msg_PrName", u"Orlin - Contact Sheet Maker"},
    {"msg_Files_for_Indexing", u"Files for indexing:"},
    {"msg_Index_name", u"Contact sheet name:"},
    {"msg_Index_folder", u"Contact sheet folder:"},
    {"msg_Options", u"Options..."},
    {"mnuFile", u"File"},
    {"mnuHelp", u"Help"},
    {"btnOriginalOrientation", u"Original orientation"},
    {"btnRotate270", u"Rotate 90 deg anti-clockwise"},
    {"btnRotate180", u"Rotate 180 deg"},
    {"btnRotate90", u"Rotate 90 deg clockwise"},
    {"btnStart", u"Start"},
    {"btnExit", u"Exit"},
    {"btnCancel", u"Cancel"},
    {"btnAdd", u"Add to list >>"},
    {"btnAddAll", u"Add all to list >>"},
    {"btnRemove", u"Remove"},
    {"btnRemoveAll", u"Remove all"},
    {"strPreview", u"Preview"},
    {"strAllGraphics", u"All supported Graphic Files"},
    {"strAllFiles", u"All Files (*.*)"},
    {"msgMainBackground", u"Main background:"},
    {"msgThumbnailBackground", u"Thumbnail background:"},
    {"msgTextBackground", u"Filename text background:"},
    {"msgHeadline", u"Headline text:"},
    {"msgFilenameText", u"Filename text:"},
    {"msgColumns", u"Columns:"},
    {"msgRows", u"Rows:"},
    {"msgThumbSize", u"Thumbnail width:"},
    {"msgJPEGQuality", u"JPEG Quality:"},
    {"msgThumbnails", u"Thumbnails"},
    {"msgOutputSettings", u"Output settings"},
    {"msgColors", u" Colors "},
    {"msgSettings", u"Preferences and Settings"},
    {"msgAbout", u"About Orlin Contact Sheet"},
    {"msgSelectLanguage", u"Select language"},
    {"msgInnerBorder", u"Inner border:"},
    {"msgOuterBorder", u"Outer border:"},
    {"msgHeader", u"Header:"},
    {"msgHeaderStr", u"($n-name, $p-page Nr., $t-total pages)"},
    {"msgFixedImageSize", u"Fixed image size"},
    {"msgFixedThSize", u"Fixed thumbnail size"},
    {"msgIWidth", u"Image width:"},
    {"msgIHeight", u"Image height:"},
    {"msgFont", u"Font..."},
    {"msgOpenFirstFile", u"Open first index file in default image viewer after creation"},
    {"msgFileOf", u"File"},
    {"msgAlbumExist", u"Contact Sheet \"%f1\" already exists. Overwrite?"},
    {"msgCouldNotWrite", u"Could not write file(s) to output folder. Check permissions or remove write protection."},
    {"msgESC", u"Press ESC to abort"},
    {"msgAlbumCreated", u"Contact Sheet has been successfully created!"},
    {"msgSelectDir", u"Select folder:"},
    {"msgZoomOut", u"Zoom Out"},
    {"msgZoomIn", u"Zoom In"},
    {"msgZoom100", u"Zoom 100%"},
    {"msgAutoFitZoom", u"Auto-Fit Zoom"},
    {"msgFirstFile", u"First File in the List"},
    {"msgPreviousFile", u"Previous File in the List"},
    {"msgNextFile", u"Next File in the List"},
    {"msgLastFile", u"Last File in the List"},
    {"msgRotation", u"Rotation:"},
    {"hintRightClick", u"Right click the mouse to enlarged preview"},
    {"msgLargePreView", u"Enlarged preview..."},
    {"msgFolderTree", u"Folders"},
    {"msgFileList", u"Files"},
    {"msgFindFile", u"Find a file by the start of its name"},
    {"msgFileType", u"File type"},
    {"msgFilePreview", u"Preview of the file selected in the file list"},
    {"msgSelectionPreview", u"Preview of the file selected in the selection list, turned as it will be drawn"},
    {"msgLiveExample", u"Example of one cell drawn with the current settings"},
};

}  // namespace

// The span covers the static array, so it stays valid for the program's whole run and never needs
// copying.
std::span<const MessageEntry> messageTable() { return kMessages; }

// Linear search, so the cost grows with the table; key must be a valid null-terminated string
// because it goes straight to strcmp.
QString englishText(const char *key)
{
    for (const MessageEntry &e : kMessages) {
        // The comparison is exact and case-sensitive. If a key appeared twice, the first entry
        // would win.
        if (std::strcmp(e.key, key) == 0)
            return QString::fromUtf16(e.english);
    }
    // An unknown key comes back as text, e.g. "msgNope" gives "msgNope", so a missing entry shows
    // up on screen instead of as an empty caption.
    return QString::fromLatin1(key);
}

}  // namespace orlin
