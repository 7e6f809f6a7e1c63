#pragma once
// The gallery's charts, built and painted without a display. One table of
// pages: linavo-gallery writes each chart of each page as its screen bitmap
// and as a picture in every format, and the picture tests read the same
// charts back with independent readers. A new page is one more row.
#include "chart/linavo.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zyntra::gallery {

struct GalleryChart
{
    std::string name; // file-name part within its page; empty for a page's only chart
    std::unique_ptr<TLinavo> chart;
};

struct GalleryPage
{
    const char* name;  // the file-name stem of the page's pictures
    const char* about; // one line for the usage text
    int columns;       // the page's charts side by side on one sheet, this many a row
    // Builds and paints the page's charts with Services (which must outlive
    // them). Files the charts read while they are drawn (background
    // pictures) are written into `scratch` and must stay there until the
    // last picture of the page has been drawn.
    std::vector<GalleryChart> (*build)(const std::filesystem::path& scratch, const Services& services);
};

const std::vector<GalleryPage>& GalleryPages();

// The page of that name, or nullptr.
const GalleryPage* FindGalleryPage(const std::string& name);

// The window's chart during a measurement of 3601 samples.
void BuildStoredLayout(TLinavo& c);
// Every item kind on one chart, with a line and an ellipse reaching past the
// plot area; painted.
void BuildItemKinds(TLinavo& c);

} // namespace zyntra::gallery
