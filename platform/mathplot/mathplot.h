// Our plot kit: a canvas (mpWindow) that draws a list of layers (axes, series,
// info boxes) over a movable view of world coordinates.
//
// Layers may be constructed before the toolkit starts: they hold only plain data
// (names, default-constructed pens and fonts, vectors) until a window draws them.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <typeinfo>
#include <vector>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/print.h>
#include <wx/string.h>
#include <wx/window.h>

class mpWindow;

// Where a series writes its name (corner of the plot area).
enum {
    mpALIGN_NE = 0,
    mpALIGN_NW = 1,
    mpALIGN_SW = 2,
    mpALIGN_SE = 3,
};

// Where an axis sits: an X axis at the top, at y = 0 or at the bottom of the plot
// area; a Y axis at the right, at x = 0 or at the left.
enum {
    mpALIGN_TOP    = 0,
    mpALIGN_RIGHT  = 0,
    mpALIGN_CENTER = 1,
    mpALIGN_BOTTOM = 2,
    mpALIGN_LEFT   = 2,
};

// How an X axis writes its labels.
enum {
    mpX_NORMAL = 0,   // the value through the label format
};

enum mpLayerType {
    mpLAYER_UNDEF,
    mpLAYER_AXIS,
    mpLAYER_PLOT,
    mpLAYER_INFO,
};

// Ids of the canvas's own context menu.
enum {
    mpID_FIT = wxID_HIGHEST + 1,
    mpID_ZOOM_IN,
    mpID_ZOOM_OUT,
};

// ---------------------------------------------------------------------------
// Geometry shared by the layers while one canvas is drawn.

// Maps world coordinates to device pixels: the view rectangle onto the plot area.
struct mpTransform {
    double xMin = -1.0, xMax = 1.0, yMin = -1.0, yMax = 1.0;
    int left = 0, top = 0, width = 1, height = 1;

    double X(double x) const { return left + (x - xMin) * width / (xMax - xMin); }
    double Y(double y) const { return top + (yMax - y) * height / (yMax - yMin); }
    double WorldX(double px) const { return xMin + (px - left) * (xMax - xMin) / width; }
    double WorldY(double py) const { return yMax - (py - top) * (yMax - yMin) / height; }
};

// The line pieces of one series, ready for wxDC::DrawLines: piece k is
// counts[k] consecutive entries of points.
struct mpPolylines {
    std::vector<wxPoint> points;
    std::vector<size_t> counts;
    void Clear() { points.clear(); counts.clear(); }
};

// Builds the lines that show a series under `t`, cut to `clip`. Points that fall
// into one pixel column collapse to at most four vertices (entry, lowest, highest,
// exit), so the result never grows beyond a few segments per column however many
// points there are. With `xSorted` only the visible stretch is visited. Points that
// are not finite break the line. An isolated visible point becomes a zero-length
// piece so that it still shows as a dot.
void mpBuildPolylines(const std::vector<double>& xs, const std::vector<double>& ys, bool xSorted,
                      const mpTransform& t, const wxRect& clip, mpPolylines& out);

// With a solid pen of round caps and joins, a stroked line covers exactly the
// union of its segments, each with a disc at either end: then the order and
// grouping of the segments do not change a pixel.
bool mpStrokesAsUnion(const wxPen& pen);

// The polylines as one path whose stroke covers the same pixels, with every run
// of vertices in one pixel column drawn as a single segment from its lowest to
// its highest vertex. A series dense enough to zig-zag up and down each column
// many times otherwise has the toolkit stroke those columns over and over.
wxGraphicsPath mpPathWithoutRetraces(wxGraphicsContext& gc, const mpPolylines& lines);

// Lines of `pen` at each position of `at` (x for vertical lines, y for
// horizontal ones), each from `from` to `to` along the other coordinate: the
// same pixels as one wxDC::DrawLine per position. `stamp` keeps, between calls,
// one line as the toolkit strokes it, put down at every position on a canvas of
// plain pixels: a dotted pen is otherwise stroked dot by dot, line after line.
struct mpGridStamp {
    wxGraphicsBitmap bitmap;
    wxPen pen;
    bool vertical = false;
    int length = -1;
    int pad = 0;
    bool offset = false;
};
void mpDrawGridLines(wxDC& dc, const wxPen& pen, bool vertical, const std::vector<int>& at, int from, int to,
                     mpGridStamp& stamp);

// The distinct pixels inside `clip` at which a series has points.
void mpBuildPoints(const std::vector<double>& xs, const std::vector<double>& ys, bool xSorted,
                   const mpTransform& t, const wxRect& clip, std::vector<wxPoint>& out);

// A text as wxDC::DrawText puts it down, at the same logical position in the
// dc's font and text colour. On a canvas drawn through a graphics context the
// dc hands a one-line text to the context and then measures it once more, only
// to widen a bounding box nothing here reads; this hands it over directly.
void mpDrawText(wxDC& dc, const wxString& text, wxCoord x, wxCoord y);

// A label format must take exactly one floating-point value ("%.2f", "%8.3e",
// "%g"), with "%%" allowed around it; anything else would read a missing argument.
bool mpIsValidLabelFormat(const wxString& format);
// The value through `format`, or through "%g" when the format is not valid.
wxString mpFormatLabel(const wxString& format, double value);
// The finest step a fixed-point format still shows exactly ("%.2f": 0.01,
// "%.0f": 1); 0 for the other formats.
double mpLabelResolution(const wxString& format);

// A step of 1, 2 or 5 times a power of ten not smaller than `rawStep` (> 0).
double mpNiceStep(double rawStep);

// ---------------------------------------------------------------------------
// Layers

class mpLayer {
public:
    explicit mpLayer(mpLayerType type = mpLAYER_UNDEF, const wxString& name = wxEmptyString);
    virtual ~mpLayer() = default;
    mpLayer(const mpLayer&) = delete;
    mpLayer& operator=(const mpLayer&) = delete;

    // Draws the layer with the geometry `w` reports for the canvas being drawn.
    virtual void Plot(wxDC& dc, mpWindow& w) = 0;

    // Layers with a bounding box take part in mpWindow::Fit.
    virtual bool HasBBox() const { return false; }
    virtual double GetMinX() const { return -1.0; }
    virtual double GetMaxX() const { return 1.0; }
    virtual double GetMinY() const { return -1.0; }
    virtual double GetMaxY() const { return 1.0; }

    mpLayerType GetLayerType() const { return m_type; }

    const wxString& GetName() const { return m_name; }
    void SetName(const wxString& name) { m_name = name; }
    const wxFont& GetFont() const { return m_font; }
    void SetFont(const wxFont& font) { m_font = font; }
    const wxPen& GetPen() const { return m_pen; }
    void SetPen(const wxPen& pen) { m_pen = pen; }
    // Series: join the points with lines (true) or draw the points alone.
    bool GetContinuity() const { return m_continuity; }
    void SetContinuity(bool continuity) { m_continuity = continuity; }
    // Whether the layer may draw into the margins around the plot area.
    bool GetDrawOutsideMargins() const { return m_drawOutsideMargins; }
    void SetDrawOutsideMargins(bool outside) { m_drawOutsideMargins = outside; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // A window deletes the layers it still holds when it is destroyed; a layer
    // whose owner outlives the window (a global, say) clears this.
    bool IsOwnedByWindow() const { return m_ownedByWindow; }
    void SetOwnedByWindow(bool owned) { m_ownedByWindow = owned; }

protected:
    // The pen to draw with: the layer's own, or `fallback` while it has none.
    wxPen PenOr(const wxColour& fallback, int width = 1) const;
    // The font to draw with: the layer's own, or the canvas's.
    wxFont FontOr(const wxFont& fallback) const;
    // dc.GetTextExtent in the dc's present font, remembered per text while the
    // font stays: measuring lays the text out anew each time.
    wxSize TextExtent(wxDC& dc, const wxString& text);

    mpLayerType m_type;
    wxString m_name;
    wxFont m_font;
    wxPen m_pen;
    bool m_continuity = false;
    bool m_drawOutsideMargins = true;
    bool m_visible = true;
    bool m_ownedByWindow = true;
    wxFont m_extentFont;
    const std::type_info* m_extentDc = nullptr;
    std::map<wxString, wxSize> m_extents;
};

// Common part of the two axes.
class mpScale : public mpLayer {
public:
    mpScale(const wxString& name, int flags, bool ticks);

    int GetAlign() const { return m_flags; }
    void SetAlign(int flags) { m_flags = flags; }
    // true: short tick marks at the axis; false: grid lines across the plot area.
    bool GetTicks() const { return m_ticks; }
    void SetTicks(bool ticks) { m_ticks = ticks; }
    const wxString& GetLabelFormat() const { return m_labelFormat; }
    void SetLabelFormat(const wxString& format) { m_labelFormat = format; }

    // World values at which ticks or grid lines fall in [lo, hi], about
    // `minSpacingPx` pixels apart over `lengthPx` pixels, and never closer than
    // `minStep` (so that a label never names a value it does not stand at).
    static std::vector<double> TickValues(double lo, double hi, int lengthPx, int minSpacingPx,
                                          double minStep = 0.0);

protected:
    int m_flags;
    bool m_ticks;
    wxString m_labelFormat = "%g";
    mpGridStamp m_gridStamp;
};

class mpScaleX : public mpScale {
public:
    mpScaleX(const wxString& name = "X", int flags = mpALIGN_CENTER, bool ticks = true,
             unsigned int labelType = mpX_NORMAL);
    void Plot(wxDC& dc, mpWindow& w) override;
    unsigned int GetLabelType() const { return m_labelType; }

private:
    unsigned int m_labelType;
};

class mpScaleY : public mpScale {
public:
    mpScaleY(const wxString& name = "Y", int flags = mpALIGN_CENTER, bool ticks = true);
    void Plot(wxDC& dc, mpWindow& w) override;
};

// A series given by two vectors of doubles, x and y; SetData copies them.
class mpFXYVector : public mpLayer {
public:
    explicit mpFXYVector(const wxString& name = wxEmptyString, int flags = mpALIGN_NE);

    void SetData(const std::vector<double>& xs, const std::vector<double>& ys);
    const std::vector<double>& GetXs() const { return m_xs; }
    const std::vector<double>& GetYs() const { return m_ys; }
    size_t CountPoints() const { return m_xs.size(); }
    int GetAlign() const { return m_flags; }

    void Plot(wxDC& dc, mpWindow& w) override;
    bool HasBBox() const override { return m_hasBBox; }
    double GetMinX() const override { return m_minX; }
    double GetMaxX() const override { return m_maxX; }
    double GetMinY() const override { return m_minY; }
    double GetMaxY() const override { return m_maxY; }

private:
    // SetData of a history that moved on by a point or two (oldest dropped,
    // newest appended): the copy held is moved on in place and only the points
    // that left or came change the bounding box. False when the new data is not
    // the held data moved on so, or either is not finite and in x order.
    bool MoveOn(const std::vector<double>& xs, const std::vector<double>& ys, size_t n);

    int m_flags;
    std::vector<double> m_xs, m_ys;
    bool m_xSorted = true;
    bool m_allFinite = true;
    bool m_hasBBox = false;
    double m_minX = 0.0, m_maxX = 0.0, m_minY = 0.0, m_maxY = 0.0;
    // Reused between drawings so a redraw allocates nothing once warmed up.
    mpPolylines m_lines;
    std::vector<wxPoint> m_dots;
};

// A box drawn over the plot at a fixed place on the canvas.
class mpInfoLayer : public mpLayer {
public:
    mpInfoLayer(const wxRect& rect, const wxBrush* brush);

    const wxRect& GetRectangle() const { return m_rect; }
    // The canvas passes every mouse move to its visible info layers; true asks for a redraw.
    virtual bool UpdateInfo(mpWindow& w, const wxPoint& mouse) { (void)w; (void)mouse; return false; }

protected:
    // Draws the box around `size` (at least the layer's rectangle) and returns its
    // inner top-left corner.
    wxPoint DrawBox(wxDC& dc, mpWindow& w, const wxSize& content);

    wxRect m_rect;
    wxBrush m_brush;
};

// The world coordinates under the mouse.
class mpInfoCoords : public mpInfoLayer {
public:
    explicit mpInfoCoords(const wxRect& rect = wxRect(), const wxBrush* brush = wxTRANSPARENT_BRUSH);
    void Plot(wxDC& dc, mpWindow& w) override;
    bool UpdateInfo(mpWindow& w, const wxPoint& mouse) override;
    // The text the box shows; empty until the mouse has been over the plot area.
    const wxString& GetText() const { return m_text; }

private:
    wxString m_text;
};

// One row per visible series of the window: a stroke of its pen and its name.
class mpInfoLegend : public mpInfoLayer {
public:
    explicit mpInfoLegend(const wxRect& rect = wxRect(), const wxBrush* brush = wxTRANSPARENT_BRUSH);
    void Plot(wxDC& dc, mpWindow& w) override;
};

// ---------------------------------------------------------------------------
// The canvas

struct mpBBox {
    double xMin, xMax, yMin, yMax;
};

class mpWindow : public wxWindow {
public:
    mpWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long flags = 0);
    ~mpWindow() override;

    // Background, drawing (text, default series pen) and axes colours.
    void SetColourTheme(const wxColour& background, const wxColour& drawing, const wxColour& axes);
    const wxColour& GetAxesColour() const { return m_axesColour; }
    // Pixels between the canvas edges and the plot area.
    void SetMargins(int top, int right, int bottom, int left);
    int GetMarginTop() const { return m_marginTop; }
    int GetMarginRight() const { return m_marginRight; }
    int GetMarginBottom() const { return m_marginBottom; }
    int GetMarginLeft() const { return m_marginLeft; }
    void EnableDoubleBuffer(bool enabled) { m_doubleBuffer = enabled; }
    bool IsDoubleBufferEnabled() const { return m_doubleBuffer; }
    void SetScrollbarsEnabled(bool enabled);
    bool GetScrollbarsEnabled() const { return m_scrollbars; }

    // Appends a layer; false (and nothing changes) for null or a layer already held.
    bool AddLayer(mpLayer* layer, bool refresh = true);
    // Takes a layer out of the list, deleting it only when asked to.
    bool DelLayer(mpLayer* layer, bool alsoDeleteObject = false, bool refresh = true);
    // The layer at a list position, or null.
    mpLayer* GetLayer(int position) const;
    unsigned int CountLayers() const { return static_cast<unsigned int>(m_layers.size()); }

    // Recomputes the bounding box of the layers and redraws.
    void UpdateAll();
    // Sets the view to the bounding box of the visible layers that have one.
    void Fit() override;
    // Sets the view to the given world rectangle.
    void Fit(double xMin, double xMax, double yMin, double yMax);
    // Zooms about a canvas point (the centre of the plot area by default).
    void ZoomIn(const wxPoint& centre = wxDefaultPosition);
    void ZoomOut(const wxPoint& centre = wxDefaultPosition);
    static constexpr double kZoomFactor = 1.5;

    // The view: the world rectangle shown in the plot area.
    double GetXmin() const { return m_view.xMin; }
    double GetXmax() const { return m_view.xMax; }
    double GetYmin() const { return m_view.yMin; }
    double GetYmax() const { return m_view.yMax; }
    // The union of the bounding boxes as of the last UpdateAll or Fit.
    const mpBBox& GetBoundingBox() const { return m_bbox; }

    // Geometry of the canvas being drawn (the window's, or a screenshot's or page's
    // while one is drawn).
    const mpTransform& GetTransform() const { return m_transform; }
    wxRect GetPlotArea() const;
    wxSize GetCanvasSize() const { return m_canvasSize; }
    double x2p(double x) const { return m_transform.X(x); }
    double y2p(double y) const { return m_transform.Y(y); }
    double p2x(double px) const { return m_transform.WorldX(px); }
    double p2y(double py) const { return m_transform.WorldY(py); }

    // Draws the whole canvas, every visible layer on the background, as it would
    // look at `size`; the window's own geometry is restored afterwards.
    void DrawCanvas(wxDC& dc, const wxSize& size);

    // Draws all layers into a bitmap of `imageSize` (the window's size when left
    // default), with the view fitted to the data first when `fit` is set, and
    // writes it as `type`. The window keeps its size and view.
    bool SaveScreenshot(const wxString& filename, wxBitmapType type = wxBITMAP_TYPE_BMP,
                        wxSize imageSize = wxDefaultSize, bool fit = false);

    // The rectangle being dragged out for a zoom, empty when none.
    const wxRect& GetZoomRect() const { return m_zoomRect; }

private:
    void SetView(const mpBBox& view);
    void ComputeBoundingBox();
    void SetCanvasSize(const wxSize& size);
    void UpdateScrollbars();
    void ShowScrollbar(int orient, int position, int thumb, int range);
    void ZoomAbout(const wxPoint& centre, double factor);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseLeftDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenuFit(wxCommandEvent& event);
    void OnMenuZoomIn(wxCommandEvent& event);
    void OnMenuZoomOut(wxCommandEvent& event);
    void OnScroll(wxScrollWinEvent& event);

    std::vector<mpLayer*> m_layers;
    wxColour m_axesColour;
    int m_marginTop = 0, m_marginRight = 0, m_marginBottom = 0, m_marginLeft = 0;
    bool m_doubleBuffer = false;
    bool m_scrollbars = false;
    mpBBox m_view{-1.0, 1.0, -1.0, 1.0};
    mpBBox m_bbox{-1.0, 1.0, -1.0, 1.0};
    // The world rectangle the scroll bars range over, as last set.
    mpBBox m_scrollExtent{-1.0, 1.0, -1.0, 1.0};
    // What each bar (horizontal, vertical) was last set to: position, thumb, range.
    std::array<int, 3> m_scrollSetting[2] = {{-1, -1, -1}, {-1, -1, -1}};
    wxSize m_canvasSize{1, 1};
    mpTransform m_transform;
    wxBitmap m_buffer;
    // Mouse zoom: where the drag began, the rectangle so far, the context-menu point.
    wxPoint m_dragStart;
    bool m_dragging = false;
    wxRect m_zoomRect;
    wxPoint m_menuPoint = wxDefaultPosition;
};

// Prints or previews one plot window on a single page, as the window draws itself.
class mpPrintout : public wxPrintout {
public:
    explicit mpPrintout(mpWindow* drawWindow, const wxString& title = "Plot");
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

private:
    mpWindow* m_window;
};
