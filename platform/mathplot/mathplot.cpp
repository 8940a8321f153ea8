#include "platform/mathplot/mathplot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/file.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <wx/fontutil.h>
#endif

namespace {

bool Finite(double v) { return std::isfinite(v); }

bool PlainPixels(wxDC& dc);

// Liang-Barsky: cuts the segment to [left, right] x [top, bottom]; false when
// nothing of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1,
                 double left, double top, double right, double bottom)
{
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0.0, t1 = 1.0;
    auto edge = [&](double p, double q) {
        if (p == 0.0)
            return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
        return true;
    };
    if (!edge(-dx, x0 - left) || !edge(dx, right - x0) || !edge(-dy, y0 - top) || !edge(dy, bottom - y0))
        return false;
    const double sx = x0, sy = y0;
    x0 = sx + t0 * dx;
    y0 = sy + t0 * dy;
    x1 = sx + t1 * dx;
    y1 = sy + t1 * dy;
    return true;
}

// Beyond this many pixels from the origin a coordinate is only a direction.
constexpr double kFarPx = 1e6;

bool IsFar(double x, double y)
{
    return std::fabs(x) > kFarPx || std::fabs(y) > kFarPx;
}

// Moves the far end (fx, fy) of a segment to kFarPx from the near end, along the
// same direction. Measured from the near end, so clipping afterwards does not
// lose the near end's position to the far end's magnitude.
void BringNear(double nx, double ny, double& fx, double& fy)
{
    const double dx = fx - nx, dy = fy - ny;
    const double len = std::hypot(dx, dy);
    if (!Finite(len) || len <= kFarPx)
        return;
    fx = nx + dx / len * kFarPx;
    fy = ny + dy / len * kFarPx;
}

// std::lround for a value within the int range, without the library call:
// the fraction left after truncation is exact there.
int RoundHalfAway(double v)
{
    const long long whole = static_cast<long long>(v);
    const double fraction = v - static_cast<double>(whole);
    if (fraction >= 0.5)
        return static_cast<int>(whole + 1);
    if (fraction <= -0.5)
        return static_cast<int>(whole - 1);
    return static_cast<int>(whole);
}

// Collects clipped, rounded vertices into polyline pieces.
class LineEmitter {
public:
    LineEmitter(const wxRect& clip, mpPolylines& out)
        : m_left(clip.x), m_top(clip.y), m_right(clip.x + clip.width), m_bottom(clip.y + clip.height),
          m_out(out) {}
    ~LineEmitter() { EndPiece(); }

    void Vertex(double x, double y)
    {
        if (!m_hasPrev) {
            m_prevX = x;
            m_prevY = y;
            m_hasPrev = true;
            if (x >= m_left && x <= m_right && y >= m_top && y <= m_bottom)
                StartPiece(Round(x, y));
            return;
        }
        double ax = m_prevX, ay = m_prevY, bx = x, by = y;
        m_prevX = x;
        m_prevY = y;
        if (Inside(ax, ay) && Inside(bx, by)) {
            // What clipping leaves of a segment inside the rectangle, to the
            // last bit: its start, and its start moved by its length.
            bx = ax + (bx - ax);
            by = ay + (by - ay);
        } else {
            const bool aFar = IsFar(ax, ay), bFar = IsFar(bx, by);
            if (aFar && !bFar)
                BringNear(bx, by, ax, ay);
            else if (bFar && !aFar)
                BringNear(ax, ay, bx, by);
            if (!ClipSegment(ax, ay, bx, by, m_left, m_top, m_right, m_bottom)) {
                EndPiece();
                return;
            }
        }
        const wxPoint a = Round(ax, ay), b = Round(bx, by);
        if (!m_open || a != m_last) {
            EndPiece();
            StartPiece(a);
        }
        if (b != m_last) {
            m_out.points.push_back(b);
            m_last = b;
        }
    }

    void Break()
    {
        EndPiece();
        m_hasPrev = false;
    }

private:
    bool Inside(double x, double y) const
    {
        return x >= m_left && x <= m_right && y >= m_top && y <= m_bottom && !IsFar(x, y);
    }

    // The clamp only matters for segments with both ends far away, whose
    // clipped ends are as imprecise as their magnitude.
    wxPoint Round(double x, double y) const
    {
        x = std::clamp(Finite(x) ? x : m_left, m_left, m_right);
        y = std::clamp(Finite(y) ? y : m_top, m_top, m_bottom);
        return wxPoint(RoundHalfAway(x), RoundHalfAway(y));
    }

    void StartPiece(const wxPoint& p)
    {
        m_start = m_out.points.size();
        m_out.points.push_back(p);
        m_last = p;
        m_open = true;
    }

    void EndPiece()
    {
        if (!m_open)
            return;
        m_open = false;
        size_t count = m_out.points.size() - m_start;
        if (count == 1) {
            m_out.points.push_back(m_out.points.back());
            count = 2;
        }
        m_out.counts.push_back(count);
    }

    double m_left, m_top, m_right, m_bottom;
    mpPolylines& m_out;
    bool m_hasPrev = false;
    double m_prevX = 0.0, m_prevY = 0.0;
    bool m_open = false;
    size_t m_start = 0;
    wxPoint m_last;
};

// std::floor, which is a library call on the baseline instruction set; this
// runs once per point.
double Floor(double v)
{
    if (!(std::fabs(v) < 4.0e15))
        return std::floor(v);
    const double truncated = static_cast<double>(static_cast<long long>(v));
    return truncated > v ? truncated - 1.0 : truncated;
}

// The index range of a series that can reach the horizontal extent of `clip`:
// with sorted x the visible stretch plus one neighbour on each side, so lines
// into the visible part still start outside it.
void VisibleRange(const std::vector<double>& xs, size_t n, bool xSorted, const mpTransform& t,
                  const wxRect& clip, size_t& first, size_t& end)
{
    first = 0;
    end = n;
    if (!xSorted || n == 0)
        return;
    double lo = t.WorldX(clip.x), hi = t.WorldX(clip.x + clip.width);
    if (lo > hi)
        std::swap(lo, hi);
    const size_t a = std::lower_bound(xs.begin(), xs.begin() + n, lo) - xs.begin();
    const size_t b = std::upper_bound(xs.begin(), xs.begin() + n, hi) - xs.begin();
    first = a > 0 ? a - 1 : 0;
    end = b < n ? b + 1 : n;
}

} // namespace

void mpBuildPolylines(const std::vector<double>& xs, const std::vector<double>& ys, bool xSorted,
                      const mpTransform& transform, const wxRect& clip, mpPolylines& out)
{
    // A copy of our own stays in registers through the loop; the caller's
    // might change with any write to the output.
    const mpTransform t = transform;
    out.Clear();
    const size_t n = std::min(xs.size(), ys.size());
    size_t first, end;
    VisibleRange(xs, n, xSorted, t, clip, first, end);

    LineEmitter emitter(clip, out);
    // The pixel column being collected: where the line enters it, its extremes and where it leaves.
    bool active = false;
    double key = 0.0, colX = 0.0, entry = 0.0, low = 0.0, high = 0.0, exit = 0.0;
    auto flush = [&] {
        if (!active)
            return;
        active = false;
        emitter.Vertex(colX, entry);
        if (low != entry)
            emitter.Vertex(colX, low);
        if (high != low)
            emitter.Vertex(colX, high);
        if (exit != high)
            emitter.Vertex(colX, exit);
    };

    for (size_t i = first; i < end; ++i) {
        const double px = t.X(xs[i]), py = t.Y(ys[i]);
        if (!Finite(px) || !Finite(py)) {
            flush();
            emitter.Break();
            continue;
        }
        const double column = Floor(px);
        if (active && column == key) {
            low = std::min(low, py);
            high = std::max(high, py);
            exit = py;
            continue;
        }
        flush();
        active = true;
        key = column;
        colX = px;
        entry = low = high = exit = py;
    }
    flush();
}

void mpBuildPoints(const std::vector<double>& xs, const std::vector<double>& ys, bool xSorted,
                   const mpTransform& t, const wxRect& clip, std::vector<wxPoint>& out)
{
    out.clear();
    if (clip.width <= 0 || clip.height <= 0)
        return;
    const size_t n = std::min(xs.size(), ys.size());
    size_t first, end;
    VisibleRange(xs, n, xSorted, t, clip, first, end);

    std::vector<uint8_t> taken(static_cast<size_t>(clip.width + 1) * (clip.height + 1), 0);
    for (size_t i = first; i < end; ++i) {
        const double px = t.X(xs[i]), py = t.Y(ys[i]);
        if (!Finite(px) || !Finite(py))
            continue;
        const double dx = std::round(px) - clip.x, dy = std::round(py) - clip.y;
        if (dx < 0 || dy < 0 || dx > clip.width || dy > clip.height)
            continue;
        const size_t cell = static_cast<size_t>(dy) * (clip.width + 1) + static_cast<size_t>(dx);
        if (taken[cell])
            continue;
        taken[cell] = 1;
        out.emplace_back(clip.x + static_cast<int>(dx), clip.y + static_cast<int>(dy));
    }
}

namespace {

#ifdef __WXGTK3__
// The texts of the plot laid out by Pango once each, for as long as their font
// stays. The toolkit's graphics context lays a text out afresh on every draw,
// which costs more than putting its glyphs down; the axes and the legend show
// the same few dozen texts paint after paint.
class TextLayouts {
public:
    TextLayouts() = default;
    TextLayouts(const TextLayouts&) = delete;
    TextLayouts& operator=(const TextLayouts&) = delete;
    ~TextLayouts() { Clear(); }

    // The layout of `text` in `font` at the toolkit's font scale, set up for
    // `cr` as the toolkit's own layout for `cr` would be.
    PangoLayout* Get(cairo_t* cr, const wxFont& font, const wxString& text)
    {
        // The toolkit scales the dc's font by the screen's font resolution.
        GdkScreen* screen = gdk_screen_get_default();
        const float scale = screen ? float(gdk_screen_get_resolution(screen) / 96.0) : 1.0f;
        if (scale != m_scale) {
            Clear();
            m_scale = scale;
        }
        // The axes and the legend draw in a font each.
        auto slot = std::find_if(m_fonts.begin(), m_fonts.end(),
                                 [&font](const FontLayouts& f) { return f.font == font; });
        if (slot == m_fonts.end()) {
            if (m_fonts.size() >= 4)
                Clear();
            m_fonts.push_back({font, {}});
            slot = m_fonts.end() - 1;
        }
        auto& layouts = slot->layouts;
        if (layouts.size() > 256) {
            for (auto& entry : layouts)
                Release(entry.second);
            layouts.clear();
        }

        Setting now = SettingOf(cr);
        auto known = layouts.find(text);
        if (known == layouts.end()) {
            Kept kept{pango_cairo_create_layout(cr), now};
            const wxFont scaled = scale == 1.0f ? font : font.Scaled(scale);
            pango_layout_set_font_description(kept.layout, scaled.GetNativeFontInfo()->description);
            const wxScopedCharBuffer utf8 = text.utf8_str();
            pango_layout_set_text(kept.layout, utf8.data(), static_cast<int>(utf8.length()));
            return layouts.emplace(text, kept).first->second.layout;
        }
        // Pango lays a text out anew on every update, changed or not; the
        // layout is updated only where the context differs from the one it was
        // laid out for.
        Kept& kept = known->second;
        if (!SameSetting(kept.setting, now)) {
            pango_cairo_update_layout(cr, kept.layout);
            std::swap(kept.setting, now);
        }
        cairo_font_options_destroy(now.options);
        return kept.layout;
    }

private:
    // What a Pango layout takes from a cairo context: the target's font
    // options merged with the context's, and the linear part of the matrix.
    struct Setting {
        cairo_font_options_t* options;
        double xx, yx, xy, yy;
    };
    struct Kept {
        PangoLayout* layout;
        Setting setting;
    };
    struct FontLayouts {
        wxFont font;
        std::map<wxString, Kept> layouts;
    };

    static Setting SettingOf(cairo_t* cr)
    {
        Setting setting{cairo_font_options_create(), 0, 0, 0, 0};
        cairo_surface_get_font_options(cairo_get_target(cr), setting.options);
        cairo_font_options_t* own = cairo_font_options_create();
        cairo_get_font_options(cr, own);
        cairo_font_options_merge(setting.options, own);
        cairo_font_options_destroy(own);
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        setting.xx = m.xx;
        setting.yx = m.yx;
        setting.xy = m.xy;
        setting.yy = m.yy;
        return setting;
    }

    static bool SameSetting(const Setting& a, const Setting& b)
    {
        return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy
            && cairo_font_options_equal(a.options, b.options);
    }

    static void Release(Kept& kept)
    {
        g_object_unref(kept.layout);
        cairo_font_options_destroy(kept.setting.options);
    }

    void Clear()
    {
        for (FontLayouts& f : m_fonts)
            for (auto& entry : f.layouts)
                Release(entry.second);
        m_fonts.clear();
    }

    float m_scale = 0.0f;
    std::vector<FontLayouts> m_fonts;
};

// Puts a text down as the toolkit's cairo context does, from a kept layout;
// false where the context is not cairo's or the font needs attributes the
// toolkit adds itself.
bool DrawKeptLayout(wxDC& dc, wxGraphicsContext& gc, const wxString& text, wxCoord x, wxCoord y)
{
    const wxFont& font = dc.GetFont();
    if (!font.IsOk() || font.GetUnderlined() || font.GetStrikethrough()
        || gc.GetRenderer() != wxGraphicsRenderer::GetCairoRenderer())
        return false;
    auto* cr = static_cast<cairo_t*>(gc.GetNativeContext());
    if (!cr)
        return false;
    static TextLayouts layouts;
    PangoLayout* layout = layouts.Get(cr, font, text);
    const wxColour colour = dc.GetTextForeground();
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                          colour.Alpha() / 255.0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    return true;
}
#else
bool DrawKeptLayout(wxDC&, wxGraphicsContext&, const wxString&, wxCoord, wxCoord)
{
    return false;
}
#endif

} // namespace

void mpDrawText(wxDC& dc, const wxString& text, wxCoord x, wxCoord y)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (!gc || dc.GetBackgroundMode() != wxTRANSPARENT || dc.GetLogicalFunction() != wxCOPY
        || gc->GetCompositionMode() != wxCOMPOSITION_OVER || text.find('\n') != wxString::npos) {
        dc.DrawText(text, x, y);
        return;
    }
    if (!text.empty() && !DrawKeptLayout(dc, *gc, text, x, y))
        gc->DrawText(text, x, y);
}

bool mpIsValidLabelFormat(const wxString& format)
{
    const std::string s = format.utf8_string();
    int conversions = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%')
            continue;
        if (++i < s.size() && s[i] == '%')
            continue;
        while (i < s.size() && std::strchr("-+ #0", s[i]) && s[i] != '\0')
            ++i;
        // Two digits at most for width and precision keep every label short.
        for (int digits = 0; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
            if (++digits > 2) return false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            for (int digits = 0; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
                if (++digits > 2) return false;
        }
        if (i < s.size() && s[i] == 'l')
            ++i;
        if (i >= s.size() || !std::strchr("fFeEgGaA", s[i]) || s[i] == '\0')
            return false;
        ++conversions;
    }
    return conversions == 1;
}

wxString mpFormatLabel(const wxString& format, double value)
{
    const std::string fmt = mpIsValidLabelFormat(format) ? format.utf8_string() : std::string("%g");
    char text[256];
    const int written = std::snprintf(text, sizeof text, fmt.c_str(), value);
    if (written < 0)
        return wxString();
    return wxString::FromUTF8(text);
}

double mpLabelResolution(const wxString& format)
{
    if (!mpIsValidLabelFormat(format))
        return 0.0;
    const std::string s = format.utf8_string();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%')
            continue;
        if (s[++i] == '%')
            continue;
        while (s[i] != '\0' && std::strchr("-+ #0", s[i]))
            ++i;
        while (std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        int precision = 6;
        if (s[i] == '.') {
            precision = 0;
            for (++i; std::isdigit(static_cast<unsigned char>(s[i])); ++i)
                precision = precision * 10 + (s[i] - '0');
        }
        if (s[i] == 'l')
            ++i;
        return s[i] == 'f' || s[i] == 'F' ? std::pow(10.0, -precision) : 0.0;
    }
    return 0.0;
}

double mpNiceStep(double rawStep)
{
    if (!(rawStep > 0.0) || !Finite(rawStep))
        return 1.0;
    const double base = std::pow(10.0, std::floor(std::log10(rawStep)));
    const double f = rawStep / base;
    const double nice = f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0;
    return nice * base;
}

// ---------------------------------------------------------------------------
// mpLayer

mpLayer::mpLayer(mpLayerType type, const wxString& name) : m_type(type), m_name(name) {}

wxPen mpLayer::PenOr(const wxColour& fallback, int width) const
{
    return m_pen.IsOk() ? m_pen : wxPen(fallback, width, wxPENSTYLE_SOLID);
}

wxFont mpLayer::FontOr(const wxFont& fallback) const
{
    return m_font.IsOk() ? m_font : fallback;
}

wxSize mpLayer::TextExtent(wxDC& dc, const wxString& text)
{
    wxCoord w = 0, h = 0;
    // Printer pages measure in their own units.
    if (!PlainPixels(dc)) {
        dc.GetTextExtent(text, &w, &h);
        return wxSize(w, h);
    }
    // Kinds of canvas may lay text out differently (a window's surface, an image).
    const std::type_info& kind = typeid(dc);
    if (!(dc.GetFont() == m_extentFont) || m_extentDc != &kind || m_extents.size() > 256) {
        m_extents.clear();
        m_extentFont = dc.GetFont();
        m_extentDc = &kind;
    }
    const auto known = m_extents.find(text);
    if (known != m_extents.end())
        return known->second;
    dc.GetTextExtent(text, &w, &h);
    m_extents.emplace(text, wxSize(w, h));
    return wxSize(w, h);
}

// ---------------------------------------------------------------------------
// Axes

namespace {

constexpr int kTickLength = 4;
constexpr int kLabelGap = 4;
constexpr int kMaxTicks = 1000;

} // namespace

mpScale::mpScale(const wxString& name, int flags, bool ticks)
    : mpLayer(mpLAYER_AXIS, name), m_flags(flags), m_ticks(ticks) {}

std::vector<double> mpScale::TickValues(double lo, double hi, int lengthPx, int minSpacingPx, double minStep)
{
    std::vector<double> values;
    if (!(hi > lo) || !Finite(lo) || !Finite(hi) || lengthPx <= 0)
        return values;
    const double step = std::max(mpNiceStep((hi - lo) * std::max(1, minSpacingPx) / lengthPx), minStep);
    if (!Finite(step) || (hi - lo) / step > kMaxTicks)
        return values;
    const double start = std::ceil(lo / step) * step;
    for (int k = 0; k <= kMaxTicks; ++k) {
        double v = start + k * step;
        if (v > hi + step * 1e-9)
            break;
        if (std::fabs(v) < step * 1e-9)
            v = 0.0;   // no "-0" label
        if (!values.empty() && v <= values.back())
            break;     // the step vanished against the magnitude
        values.push_back(v);
    }
    return values;
}

mpScaleX::mpScaleX(const wxString& name, int flags, bool ticks, unsigned int labelType)
    : mpScale(name, flags, ticks), m_labelType(labelType) {}

void mpScaleX::Plot(wxDC& dc, mpWindow& w)
{
    const mpTransform& t = w.GetTransform();
    const wxRect area = w.GetPlotArea();
    const wxSize canvas = w.GetCanvasSize();
    const int bottom = area.y + area.height;

    int y = bottom;
    if (m_flags == mpALIGN_TOP)
        y = area.y;
    else if (m_flags == mpALIGN_CENTER)
        y = static_cast<int>(std::lround(std::clamp(t.Y(0.0), double(area.y), double(bottom))));
    const bool labelsBelow = m_flags != mpALIGN_TOP;

    dc.SetFont(FontOr(w.GetFont()));
    dc.SetTextForeground(w.GetForegroundColour());
    const wxPen axisPen = PenOr(w.GetAxesColour());
    dc.SetPen(axisPen);
    const int x0 = m_drawOutsideMargins ? 0 : area.x;
    const int x1 = m_drawOutsideMargins ? canvas.x : area.x + area.width;
    dc.DrawLine(x0, y, x1, y);

    const double widest = std::fabs(t.xMax) > std::fabs(t.xMin) ? t.xMax : t.xMin;
    const wxSize sample = TextExtent(dc, mpFormatLabel(m_labelFormat, widest));
    const wxCoord sampleW = sample.x, textH = sample.y;
    const std::vector<double> ticks =
        TickValues(t.xMin, t.xMax, area.width, sampleW + 20, mpLabelResolution(m_labelFormat));

    std::vector<int> at;
    for (double v : ticks)
        at.push_back(static_cast<int>(std::lround(t.X(v))));
    if (!m_ticks)
        mpDrawGridLines(dc, wxPen(axisPen.GetColour(), 1, wxPENSTYLE_DOT), true, at, area.y, bottom, m_gridStamp);
    for (size_t i = 0; i < ticks.size(); ++i) {
        const double v = ticks[i];
        const int px = at[i];
        if (m_ticks)
            dc.DrawLine(px, y, px, labelsBelow ? y - kTickLength : y + kTickLength);
        const wxString label = mpFormatLabel(m_labelFormat, v);
        const wxSize extent = TextExtent(dc, label);
        const wxCoord tw = extent.x, th = extent.y;
        mpDrawText(dc, label, px - tw / 2, labelsBelow ? y + kLabelGap : y - kLabelGap - th);
    }

    if (!m_name.empty()) {
        const wxSize extent = TextExtent(dc, m_name);
        const wxCoord nw = extent.x, nh = extent.y;
        const int ny = labelsBelow ? y + kLabelGap + textH + kLabelGap : y - 2 * kLabelGap - textH - nh;
        mpDrawText(dc, m_name, area.x + area.width - nw, ny);
    }
}

mpScaleY::mpScaleY(const wxString& name, int flags, bool ticks) : mpScale(name, flags, ticks) {}

void mpScaleY::Plot(wxDC& dc, mpWindow& w)
{
    const mpTransform& t = w.GetTransform();
    const wxRect area = w.GetPlotArea();
    const wxSize canvas = w.GetCanvasSize();
    const int right = area.x + area.width;

    int x = area.x;
    if (m_flags == mpALIGN_RIGHT)
        x = right;
    else if (m_flags == mpALIGN_CENTER)
        x = static_cast<int>(std::lround(std::clamp(t.X(0.0), double(area.x), double(right))));
    const bool labelsLeft = m_flags != mpALIGN_RIGHT;

    dc.SetFont(FontOr(w.GetFont()));
    dc.SetTextForeground(w.GetForegroundColour());
    const wxPen axisPen = PenOr(w.GetAxesColour());
    dc.SetPen(axisPen);
    const int y0 = m_drawOutsideMargins ? 0 : area.y;
    const int y1 = m_drawOutsideMargins ? canvas.y : area.y + area.height;
    dc.DrawLine(x, y0, x, y1);

    const wxCoord textH = TextExtent(dc, mpFormatLabel(m_labelFormat, t.yMax)).y;
    const std::vector<double> ticks =
        TickValues(t.yMin, t.yMax, area.height, 2 * textH, mpLabelResolution(m_labelFormat));

    std::vector<int> at;
    for (double v : ticks)
        at.push_back(static_cast<int>(std::lround(t.Y(v))));
    if (!m_ticks)
        mpDrawGridLines(dc, wxPen(axisPen.GetColour(), 1, wxPENSTYLE_DOT), false, at, area.x, right, m_gridStamp);
    for (size_t i = 0; i < ticks.size(); ++i) {
        const double v = ticks[i];
        const int py = at[i];
        if (m_ticks)
            dc.DrawLine(x, py, labelsLeft ? x + kTickLength : x - kTickLength, py);
        const wxString label = mpFormatLabel(m_labelFormat, v);
        const wxSize extent = TextExtent(dc, label);
        const wxCoord tw = extent.x, th = extent.y;
        mpDrawText(dc, label, labelsLeft ? x - kLabelGap - tw : x + kLabelGap, py - th / 2);
    }

    if (!m_name.empty()) {
        const wxSize extent = TextExtent(dc, m_name);
        const wxCoord nw = extent.x, nh = extent.y;
        const int nx = labelsLeft ? std::max(0, x - kLabelGap - nw) : x + kLabelGap;
        mpDrawText(dc, m_name, nx, std::max(0, area.y - kLabelGap - nh));
    }
}

namespace {

// Whether one logical unit of `dc` is one pixel at a whole-pixel offset, so an
// image put down on it lands on exactly the pixels a stroke would.
bool PlainPixels(wxDC& dc)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (!gc || gc->GetAntialiasMode() != wxANTIALIAS_DEFAULT || dc.GetContentScaleFactor() != 1.0)
        return false;
    double ux = 0, uy = 0, lx = 0, ly = 0;
    dc.GetUserScale(&ux, &uy);
    dc.GetLogicalScale(&lx, &ly);
    return ux == 1.0 && uy == 1.0 && lx == 1.0 && ly == 1.0;
}

bool SameStroke(const wxPen& a, const wxPen& b)
{
    return a.IsOk() && b.IsOk() && a.GetColour() == b.GetColour() && a.GetWidth() == b.GetWidth()
        && a.GetStyle() == b.GetStyle() && a.GetCap() == b.GetCap() && a.GetJoin() == b.GetJoin();
}

// One line of `pen`, `length` pixels long, as the toolkit strokes it, on a
// transparent image with `pad` pixels around its ends and sides.
wxGraphicsBitmap RenderStamp(wxGraphicsContext& target, const wxPen& pen, bool vertical, int length, int pad)
{
    const int across = 2 * pad + 1, along = length + 2 * pad + 1;
    wxImage image(vertical ? across : along, vertical ? along : across, true);
    image.InitAlpha();
    std::memset(image.GetAlpha(), 0, static_cast<size_t>(image.GetWidth()) * image.GetHeight());
    {
        wxGCDC dc(wxGraphicsContext::Create(image));
        // Odd widths are stroked half a pixel over, as on the target.
        dc.GetGraphicsContext()->EnableOffset(target.OffsetEnabled());
        dc.SetPen(pen);
        if (vertical)
            dc.DrawLine(pad, pad, pad, pad + length);
        else
            dc.DrawLine(pad, pad, pad + length, pad);
    }
    return target.GetRenderer()->CreateBitmapFromImage(image);
}

} // namespace

void mpDrawGridLines(wxDC& dc, const wxPen& pen, bool vertical, const std::vector<int>& at, int from, int to,
                     mpGridStamp& stamp)
{
    if (at.empty())
        return;
    if (from > to)
        std::swap(from, to);
    dc.SetPen(pen);
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    const int length = to - from;
    if (!PlainPixels(dc) || !pen.IsOk() || pen.GetWidth() > 16 || length > 16384) {
        for (int p : at) {
            if (vertical)
                dc.DrawLine(p, from, p, to);
            else
                dc.DrawLine(from, p, to, p);
        }
        return;
    }
    if (stamp.bitmap.IsNull() || stamp.vertical != vertical || stamp.length != length
        || stamp.offset != gc->OffsetEnabled() || !SameStroke(stamp.pen, pen)) {
        stamp.pad = std::max(1, pen.GetWidth()) + 2;
        stamp.bitmap = RenderStamp(*gc, pen, vertical, length, stamp.pad);
        stamp.pen = pen;
        stamp.vertical = vertical;
        stamp.length = length;
        stamp.offset = gc->OffsetEnabled();
    }
    const int across = 2 * stamp.pad + 1, along = length + 2 * stamp.pad + 1;
    for (int p : at) {
        if (vertical)
            gc->DrawBitmap(stamp.bitmap, p - stamp.pad, from - stamp.pad, across, along);
        else
            gc->DrawBitmap(stamp.bitmap, from - stamp.pad, p - stamp.pad, along, across);
    }
}

bool mpStrokesAsUnion(const wxPen& pen)
{
    return pen.IsOk() && pen.GetStyle() == wxPENSTYLE_SOLID && pen.GetCap() == wxCAP_ROUND
        && pen.GetJoin() == wxJOIN_ROUND;
}

namespace {

// Walks the polylines as mpPathWithoutRetraces lays them out, handing each
// move and line to `sink`.
template <class Sink>
void WalkWithoutRetraces(const mpPolylines& lines, Sink& sink)
{
    size_t at = 0;
    for (size_t count : lines.counts) {
        const wxPoint* p = &lines.points[at];
        at += count;
        if (count < 2)
            continue;   // a polyline of one point draws nothing
        sink.MoveTo(p[0].x, p[0].y);
        wxPoint pen = p[0];   // where the path stands
        for (size_t i = 1; i < count;) {
            if (p[i].x != p[i - 1].x) {
                sink.LineTo(p[i].x, p[i].y);
                pen = p[i];
                ++i;
                continue;
            }
            // A run of vertices in one pixel column: its segments cover the
            // column from its lowest to its highest vertex, and nothing else.
            size_t end = i;
            int low = std::min(p[i - 1].y, p[i].y), high = std::max(p[i - 1].y, p[i].y);
            while (end + 1 < count && p[end + 1].x == p[i].x) {
                ++end;
                low = std::min(low, p[end].y);
                high = std::max(high, p[end].y);
            }
            const int x = p[i].x;
            if (pen.y == low || pen.y == high) {
                pen.y = pen.y == low ? high : low;
                sink.LineTo(x, pen.y);
            } else {
                sink.MoveTo(x, low);
                sink.LineTo(x, high);
                pen.y = high;
            }
            // The run's last vertex is where the line goes on from.
            if (pen.y != p[end].y && end + 1 < count)
                sink.MoveTo(x, p[end].y);
            pen = p[end];
            i = end + 1;
        }
    }
}

struct GraphicsPathSink {
    wxGraphicsPath& path;
    void MoveTo(int x, int y) { path.MoveToPoint(x, y); }
    void LineTo(int x, int y) { path.AddLineToPoint(x, y); }
};

} // namespace

wxGraphicsPath mpPathWithoutRetraces(wxGraphicsContext& gc, const mpPolylines& lines)
{
    wxGraphicsPath path = gc.CreatePath();
    GraphicsPathSink sink{path};
    WalkWithoutRetraces(lines, sink);
    return path;
}

namespace {

#ifdef __WXGTK3__
struct CairoSink {
    cairo_t* cr;
    void MoveTo(int x, int y) { cairo_move_to(cr, x, y); }
    void LineTo(int x, int y) { cairo_line_to(cr, x, y); }
};
#endif

// gc.StrokePath(mpPathWithoutRetraces(gc, lines)), without the toolkit's path
// object: that records the path in a context of its own and copies it over at
// the stroke, which for a dense series costs a good part of the stroke itself.
// The path goes straight into the target's context, and the toolkit strokes it
// with an empty path added, so the pen is set up by its own code as before.
// Pens the toolkit strokes half a pixel over (odd widths) take its own path.
void StrokeWithoutRetraces(wxGraphicsContext& gc, const wxPen& pen, const mpPolylines& lines)
{
#ifdef __WXGTK3__
    const bool shifted = gc.OffsetEnabled() && (pen.GetWidth() <= 1 || pen.GetWidth() % 2 == 1);
    if (!shifted && gc.GetRenderer() == wxGraphicsRenderer::GetCairoRenderer()) {
        if (auto* cr = static_cast<cairo_t*>(gc.GetNativeContext())) {
            cairo_new_path(cr);
            CairoSink sink{cr};
            WalkWithoutRetraces(lines, sink);
            gc.StrokePath(gc.CreatePath());
            return;
        }
    }
#endif
    gc.StrokePath(mpPathWithoutRetraces(gc, lines));
}

} // namespace

// ---------------------------------------------------------------------------
// mpFXYVector

mpFXYVector::mpFXYVector(const wxString& name, int flags) : mpLayer(mpLAYER_PLOT, name), m_flags(flags) {}

void mpFXYVector::SetData(const std::vector<double>& xs, const std::vector<double>& ys)
{
    const size_t n = std::min(xs.size(), ys.size());
    if (MoveOn(xs, ys, n))
        return;
    m_xs.assign(xs.begin(), xs.begin() + n);
    m_ys.assign(ys.begin(), ys.begin() + n);

    m_hasBBox = false;
    m_xSorted = true;
    m_allFinite = true;
    for (size_t i = 0; i < n; ++i) {
        const double x = m_xs[i], y = m_ys[i];
        if (!Finite(x))
            m_xSorted = false;
        else if (i > 0 && !(m_xs[i - 1] <= x))
            m_xSorted = false;
        if (!Finite(x) || !Finite(y)) {
            m_allFinite = false;
            continue;
        }
        if (!m_hasBBox) {
            m_minX = m_maxX = x;
            m_minY = m_maxY = y;
            m_hasBBox = true;
        } else {
            m_minX = std::min(m_minX, x);
            m_maxX = std::max(m_maxX, x);
            m_minY = std::min(m_minY, y);
            m_maxY = std::max(m_maxY, y);
        }
    }
}

bool mpFXYVector::MoveOn(const std::vector<double>& xs, const std::vector<double>& ys, size_t n)
{
    // Beyond a few points the full copy costs no more than the comparison.
    constexpr size_t kMaxStep = 2;
    const size_t held = m_xs.size();
    if (!m_xSorted || !m_allFinite || held == 0 || n == 0)
        return false;
    for (size_t dropped = 0; dropped <= kMaxStep && dropped < held; ++dropped) {
        const size_t kept = held - dropped;
        if (n < kept || n - kept > kMaxStep)
            continue;
        if (std::memcmp(xs.data(), m_xs.data() + dropped, kept * sizeof(double)) != 0
            || std::memcmp(ys.data(), m_ys.data() + dropped, kept * sizeof(double)) != 0)
            continue;
        double last = m_xs.back();
        for (size_t i = kept; i < n; ++i) {
            if (!Finite(xs[i]) || !Finite(ys[i]) || !(last <= xs[i]))
                return false;
            last = xs[i];
        }

        // A point that leaves from the edge of the y range may take the edge with it.
        bool yEdgeLeaves = false;
        for (size_t j = 0; j < dropped; ++j)
            yEdgeLeaves |= !(m_ys[j] > m_minY && m_ys[j] < m_maxY);
        m_xs.erase(m_xs.begin(), m_xs.begin() + static_cast<std::ptrdiff_t>(dropped));
        m_ys.erase(m_ys.begin(), m_ys.begin() + static_cast<std::ptrdiff_t>(dropped));
        m_xs.insert(m_xs.end(), xs.begin() + static_cast<std::ptrdiff_t>(kept), xs.begin() + static_cast<std::ptrdiff_t>(n));
        m_ys.insert(m_ys.end(), ys.begin() + static_cast<std::ptrdiff_t>(kept), ys.begin() + static_cast<std::ptrdiff_t>(n));

        // Finite and in x order throughout, as before.
        m_minX = m_xs.front();
        m_maxX = m_xs.back();
        size_t from = kept;
        if (yEdgeLeaves) {
            m_minY = m_maxY = m_ys.front();
            from = 1;
        }
        for (size_t i = from; i < n; ++i) {
            m_minY = std::min(m_minY, m_ys[i]);
            m_maxY = std::max(m_maxY, m_ys[i]);
        }
        m_hasBBox = true;
        return true;
    }
    return false;
}

void mpFXYVector::Plot(wxDC& dc, mpWindow& w)
{
    if (m_xs.empty())
        return;
    const wxPen pen = PenOr(w.GetForegroundColour());
    wxRect clip = m_drawOutsideMargins ? wxRect(wxPoint(0, 0), w.GetCanvasSize()) : w.GetPlotArea();
    // Lines on the edge of the area keep their full width.
    clip.Inflate(std::max(1, pen.GetWidth()));
    dc.SetPen(pen);

    if (m_continuity) {
        mpBuildPolylines(m_xs, m_ys, m_xSorted, w.GetTransform(), clip, m_lines);
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        if (gc && mpStrokesAsUnion(pen)) {
            StrokeWithoutRetraces(*gc, pen, m_lines);
            return;
        }
        size_t at = 0;
        for (size_t count : m_lines.counts) {
            dc.DrawLines(static_cast<int>(count), &m_lines.points[at]);
            at += count;
        }
    } else {
        mpBuildPoints(m_xs, m_ys, m_xSorted, w.GetTransform(), clip, m_dots);
        for (const wxPoint& p : m_dots)
            dc.DrawPoint(p);
    }
}

// ---------------------------------------------------------------------------
// Info layers

namespace {

constexpr int kBoxPadding = 4;
constexpr int kLegendStroke = 20;

// The label format of the window's first axis of the given kind, "%g" when none.
template <class Scale>
wxString AxisFormat(mpWindow& w)
{
    for (unsigned int i = 0; i < w.CountLayers(); ++i)
        if (auto* scale = dynamic_cast<Scale*>(w.GetLayer(static_cast<int>(i))))
            return scale->GetLabelFormat();
    return "%g";
}

} // namespace

mpInfoLayer::mpInfoLayer(const wxRect& rect, const wxBrush* brush)
    : mpLayer(mpLAYER_INFO), m_rect(rect)
{
    if (brush)
        m_brush = *brush;
}

wxPoint mpInfoLayer::DrawBox(wxDC& dc, mpWindow& w, const wxSize& content)
{
    const wxSize size(std::max(m_rect.width, content.x + 2 * kBoxPadding),
                      std::max(m_rect.height, content.y + 2 * kBoxPadding));
    dc.SetPen(wxPen(w.GetAxesColour(), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(m_brush.IsOk() ? m_brush : *wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(m_rect.GetPosition(), size);
    return m_rect.GetPosition() + wxPoint(kBoxPadding, kBoxPadding);
}

mpInfoCoords::mpInfoCoords(const wxRect& rect, const wxBrush* brush) : mpInfoLayer(rect, brush) {}

bool mpInfoCoords::UpdateInfo(mpWindow& w, const wxPoint& mouse)
{
    if (!w.GetPlotArea().Contains(mouse))
        return false;
    m_text = "x = " + mpFormatLabel(AxisFormat<mpScaleX>(w), w.p2x(mouse.x)) +
             "\ny = " + mpFormatLabel(AxisFormat<mpScaleY>(w), w.p2y(mouse.y));
    return true;
}

void mpInfoCoords::Plot(wxDC& dc, mpWindow& w)
{
    dc.SetFont(FontOr(w.GetFont()));
    dc.SetTextForeground(w.GetForegroundColour());
    wxCoord tw = 0, th = 0;
    if (!m_text.empty())
        dc.GetMultiLineTextExtent(m_text, &tw, &th);
    const wxPoint at = DrawBox(dc, w, wxSize(tw, th));
    if (!m_text.empty())
        dc.DrawText(m_text, at);
}

mpInfoLegend::mpInfoLegend(const wxRect& rect, const wxBrush* brush) : mpInfoLayer(rect, brush) {}

void mpInfoLegend::Plot(wxDC& dc, mpWindow& w)
{
    std::vector<mpLayer*> rows;
    for (unsigned int i = 0; i < w.CountLayers(); ++i) {
        mpLayer* layer = w.GetLayer(static_cast<int>(i));
        if (layer->GetLayerType() == mpLAYER_PLOT && layer->IsVisible())
            rows.push_back(layer);
    }
    if (rows.empty())
        return;

    dc.SetFont(FontOr(w.GetFont()));
    dc.SetTextForeground(w.GetForegroundColour());
    wxCoord nameW = 0, rowH = 0;
    for (mpLayer* layer : rows) {
        const wxSize extent = TextExtent(dc, layer->GetName().empty() ? wxString("M") : layer->GetName());
        const wxCoord tw = extent.x, th = extent.y;
        nameW = std::max(nameW, tw);
        rowH = std::max(rowH, th);
    }
    const int rowStep = rowH + 2;
    const wxPoint at = DrawBox(dc, w, wxSize(kLegendStroke + kBoxPadding + nameW,
                                             rowStep * static_cast<int>(rows.size())));
    int y = at.y;
    for (mpLayer* layer : rows) {
        dc.SetPen(layer->GetPen().IsOk() ? layer->GetPen() : wxPen(w.GetForegroundColour()));
        dc.DrawLine(at.x, y + rowH / 2, at.x + kLegendStroke, y + rowH / 2);
        mpDrawText(dc, layer->GetName(), at.x + kLegendStroke + kBoxPadding, y);
        y += rowStep;
    }
}

// ---------------------------------------------------------------------------
// mpWindow

namespace {

// Scroll bars range over this many units whatever the world extent, so no zoom
// can overflow them.
constexpr int kScrollUnits = 10000;
constexpr int kMinZoomDragPx = 4;

// A span of zero (one point, or a flat series) gets a little room so the view
// keeps an area.
void PadDegenerate(double& lo, double& hi)
{
    if (hi > lo)
        return;
    const double pad = std::max(1.0, std::fabs(lo) * 0.01);
    lo -= pad;
    hi += pad;
}

bool UsableView(const mpBBox& v)
{
    return Finite(v.xMin) && Finite(v.xMax) && Finite(v.yMin) && Finite(v.yMax) &&
           Finite(v.xMax - v.xMin) && Finite(v.yMax - v.yMin) && v.xMax > v.xMin && v.yMax > v.yMin;
}

void EnsureImageHandler(wxBitmapType type)
{
    if (wxImage::FindHandler(type))
        return;
    if (type == wxBITMAP_TYPE_PNG)
        wxImage::AddHandler(new wxPNGHandler);
    else if (type == wxBITMAP_TYPE_JPEG)
        wxImage::AddHandler(new wxJPEGHandler);
}

} // namespace

mpWindow::mpWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long flags)
    : wxWindow(parent, id, pos, size, flags | wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE, "mpWindow"),
      m_axesColour(128, 128, 128)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    SetForegroundColour(*wxBLACK);
    // Held as our own, the toolkit's default font is not looked up again through
    // the widget's style on every paint.
    SetOwnFont(GetFont());
    SetCanvasSize(GetClientSize());
    UpdateScrollbars();

    Bind(wxEVT_PAINT, &mpWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &mpWindow::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &mpWindow::OnMouseLeftDown, this);
    Bind(wxEVT_MOTION, &mpWindow::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &mpWindow::OnMouseLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &mpWindow::OnCaptureLost, this);
    Bind(wxEVT_CONTEXT_MENU, &mpWindow::OnContextMenu, this);
    Bind(wxEVT_MENU, &mpWindow::OnMenuFit, this, mpID_FIT);
    Bind(wxEVT_MENU, &mpWindow::OnMenuZoomIn, this, mpID_ZOOM_IN);
    Bind(wxEVT_MENU, &mpWindow::OnMenuZoomOut, this, mpID_ZOOM_OUT);
    for (const wxEventTypeTag<wxScrollWinEvent>& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &mpWindow::OnScroll, this);
}

mpWindow::~mpWindow()
{
    if (HasCapture())
        ReleaseMouse();
    for (mpLayer* layer : m_layers)
        if (layer->IsOwnedByWindow())
            delete layer;
}

void mpWindow::SetColourTheme(const wxColour& background, const wxColour& drawing, const wxColour& axes)
{
    SetBackgroundColour(background);
    SetForegroundColour(drawing);
    m_axesColour = axes;
    Refresh();
}

void mpWindow::SetMargins(int top, int right, int bottom, int left)
{
    m_marginTop = std::max(0, top);
    m_marginRight = std::max(0, right);
    m_marginBottom = std::max(0, bottom);
    m_marginLeft = std::max(0, left);
    SetCanvasSize(m_canvasSize);
    Refresh();
}

void mpWindow::SetScrollbarsEnabled(bool enabled)
{
    m_scrollbars = enabled;
    UpdateScrollbars();
    Refresh();
}

bool mpWindow::AddLayer(mpLayer* layer, bool refresh)
{
    if (!layer || std::find(m_layers.begin(), m_layers.end(), layer) != m_layers.end())
        return false;
    m_layers.push_back(layer);
    if (refresh)
        UpdateAll();
    return true;
}

bool mpWindow::DelLayer(mpLayer* layer, bool alsoDeleteObject, bool refresh)
{
    const auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it == m_layers.end())
        return false;
    m_layers.erase(it);
    if (alsoDeleteObject)
        delete layer;
    if (refresh)
        UpdateAll();
    return true;
}

mpLayer* mpWindow::GetLayer(int position) const
{
    if (position < 0 || static_cast<size_t>(position) >= m_layers.size())
        return nullptr;
    return m_layers[static_cast<size_t>(position)];
}

void mpWindow::ComputeBoundingBox()
{
    bool any = false;
    mpBBox box{-1.0, 1.0, -1.0, 1.0};
    for (const mpLayer* layer : m_layers) {
        if (!layer->IsVisible() || !layer->HasBBox())
            continue;
        if (!any) {
            box = {layer->GetMinX(), layer->GetMaxX(), layer->GetMinY(), layer->GetMaxY()};
            any = true;
            continue;
        }
        box.xMin = std::min(box.xMin, layer->GetMinX());
        box.xMax = std::max(box.xMax, layer->GetMaxX());
        box.yMin = std::min(box.yMin, layer->GetMinY());
        box.yMax = std::max(box.yMax, layer->GetMaxY());
    }
    PadDegenerate(box.xMin, box.xMax);
    PadDegenerate(box.yMin, box.yMax);
    if (UsableView(box))
        m_bbox = box;
}

void mpWindow::UpdateAll()
{
    ComputeBoundingBox();
    UpdateScrollbars();
    Refresh();
}

void mpWindow::Fit()
{
    ComputeBoundingBox();
    SetView(m_bbox);
}

void mpWindow::Fit(double xMin, double xMax, double yMin, double yMax)
{
    if (xMin > xMax)
        std::swap(xMin, xMax);
    if (yMin > yMax)
        std::swap(yMin, yMax);
    PadDegenerate(xMin, xMax);
    PadDegenerate(yMin, yMax);
    SetView({xMin, xMax, yMin, yMax});
}

void mpWindow::SetView(const mpBBox& view)
{
    if (!UsableView(view))
        return;
    m_view = view;
    SetCanvasSize(m_canvasSize);
    UpdateScrollbars();
    Refresh();
}

void mpWindow::ZoomIn(const wxPoint& centre)
{
    ZoomAbout(centre, kZoomFactor);
}

void mpWindow::ZoomOut(const wxPoint& centre)
{
    ZoomAbout(centre, 1.0 / kZoomFactor);
}

void mpWindow::ZoomAbout(const wxPoint& centre, double factor)
{
    const wxRect area = GetPlotArea();
    const wxPoint c = centre == wxDefaultPosition ? wxPoint(area.x + area.width / 2, area.y + area.height / 2)
                                                  : centre;
    const double cx = p2x(c.x), cy = p2y(c.y);
    const mpBBox zoomed{cx - (cx - m_view.xMin) / factor, cx + (m_view.xMax - cx) / factor,
                        cy - (cy - m_view.yMin) / factor, cy + (m_view.yMax - cy) / factor};
    // Past the resolution of a double the view would stop being a rectangle.
    const double minSpanX = 1e-12 * std::max(1.0, std::fabs(cx));
    const double minSpanY = 1e-12 * std::max(1.0, std::fabs(cy));
    if (zoomed.xMax - zoomed.xMin < minSpanX || zoomed.yMax - zoomed.yMin < minSpanY)
        return;
    SetView(zoomed);
}

wxRect mpWindow::GetPlotArea() const
{
    return wxRect(m_transform.left, m_transform.top, m_transform.width, m_transform.height);
}

void mpWindow::SetCanvasSize(const wxSize& size)
{
    m_canvasSize = wxSize(std::max(1, size.x), std::max(1, size.y));
    m_transform.xMin = m_view.xMin;
    m_transform.xMax = m_view.xMax;
    m_transform.yMin = m_view.yMin;
    m_transform.yMax = m_view.yMax;
    m_transform.left = m_marginLeft;
    m_transform.top = m_marginTop;
    m_transform.width = std::max(1, m_canvasSize.x - m_marginLeft - m_marginRight);
    m_transform.height = std::max(1, m_canvasSize.y - m_marginTop - m_marginBottom);
}

void mpWindow::DrawCanvas(wxDC& dc, const wxSize& size)
{
    const wxSize own = m_canvasSize;
    SetCanvasSize(size);

    // A rectangle rather than Clear(): on a printer page Clear() would fill the whole sheet.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, m_canvasSize.x, m_canvasSize.y);
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.SetTextForeground(GetForegroundColour());
    for (mpLayer* layer : m_layers)
        if (layer->IsVisible())
            layer->Plot(dc, *this);

    SetCanvasSize(own);
}

bool mpWindow::SaveScreenshot(const wxString& filename, wxBitmapType type, wxSize imageSize, bool fit)
{
    const wxSize size = imageSize == wxDefaultSize ? GetClientSize() : imageSize;
    if (size.x <= 0 || size.y <= 0)
        return false;
    EnsureImageHandler(type);
    wxBitmap bitmap(size);
    if (!bitmap.IsOk())
        return false;

    const mpBBox ownView = m_view;
    if (fit) {
        ComputeBoundingBox();
        m_view = m_bbox;
    }
    {
        wxMemoryDC dc(bitmap);
        DrawCanvas(dc, size);
    }
    m_view = ownView;
    SetCanvasSize(m_canvasSize);

    wxMemoryOutputStream encoded;
    if (!bitmap.ConvertToImage().SaveFile(encoded, type))
        return false;
    // The file is written in full and closed before success is reported, so a
    // full disk shows even on the last bytes; the toolkit's file logs the
    // system's reason of any failure.
    const wxStreamBuffer* buffer = encoded.GetOutputStreamBuffer();
    const char* bytes = static_cast<const char*>(buffer->GetBufferStart());
    const size_t length = encoded.GetSize();
    wxFile file;
    if (!file.Create(filename, true))
        return false;
    for (size_t done = 0; done < length;) {
        const size_t n = file.Write(bytes + done, length - done);
        if (n == 0)
            return false;
        done += n;
    }
    return file.Close();
}

// Every redraw of the plot recomputes the bars; the toolkit's bars lay their
// window out again on each setting, changed or not.
void mpWindow::ShowScrollbar(int orient, int position, int thumb, int range)
{
    const std::array<int, 3> setting{position, thumb, range};
    auto& last = m_scrollSetting[orient == wxHORIZONTAL ? 0 : 1];
    if (last == setting)
        return;
    last = setting;
    SetScrollbar(orient, position, thumb, range);
}

void mpWindow::UpdateScrollbars()
{
    if (!m_scrollbars) {
        ShowScrollbar(wxHORIZONTAL, 0, 0, 0);
        ShowScrollbar(wxVERTICAL, 0, 0, 0);
        return;
    }
    const mpBBox e{std::min(m_bbox.xMin, m_view.xMin), std::max(m_bbox.xMax, m_view.xMax),
                   std::min(m_bbox.yMin, m_view.yMin), std::max(m_bbox.yMax, m_view.yMax)};
    m_scrollExtent = e;
    auto units = [](double part, double whole) {
        return static_cast<int>(std::lround(std::clamp(part / whole, 0.0, 1.0) * kScrollUnits));
    };
    const int thumbX = std::max(1, units(m_view.xMax - m_view.xMin, e.xMax - e.xMin));
    const int thumbY = std::max(1, units(m_view.yMax - m_view.yMin, e.yMax - e.yMin));
    ShowScrollbar(wxHORIZONTAL, units(m_view.xMin - e.xMin, e.xMax - e.xMin), thumbX, kScrollUnits);
    ShowScrollbar(wxVERTICAL, units(e.yMax - m_view.yMax, e.yMax - e.yMin), thumbY, kScrollUnits);
}

void mpWindow::OnScroll(wxScrollWinEvent& event)
{
    if (!m_scrollbars)
        return;
    const int orient = event.GetOrientation();
    const int thumb = std::max(1, GetScrollThumb(orient));
    const wxEventType type = event.GetEventType();
    int pos = GetScrollPos(orient);
    if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        pos = event.GetPosition();
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        pos -= std::max(1, thumb / 10);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        pos += std::max(1, thumb / 10);
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        pos -= thumb;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        pos += thumb;
    else if (type == wxEVT_SCROLLWIN_TOP)
        pos = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        pos = kScrollUnits - thumb;
    pos = std::clamp(pos, 0, std::max(0, kScrollUnits - thumb));

    const mpBBox& e = m_scrollExtent;
    mpBBox view = m_view;
    if (orient == wxHORIZONTAL) {
        const double span = view.xMax - view.xMin;
        view.xMin = e.xMin + pos * (e.xMax - e.xMin) / kScrollUnits;
        view.xMax = view.xMin + span;
    } else {
        const double span = view.yMax - view.yMin;
        view.yMax = e.yMax - pos * (e.yMax - e.yMin) / kScrollUnits;
        view.yMin = view.yMax - span;
    }
    if (!UsableView(view))
        return;
    m_view = view;
    SetCanvasSize(m_canvasSize);
    SetScrollPos(orient, pos);
    m_scrollSetting[orient == wxHORIZONTAL ? 0 : 1][0] = pos;
    Refresh();
}

void mpWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC paintDc(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    auto drawZoomRect = [this](wxDC& dc) {
        if (m_zoomRect.IsEmpty())
            return;
        dc.SetPen(wxPen(GetForegroundColour(), 1, wxPENSTYLE_SHORT_DASH));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(m_zoomRect);
    };
    if (m_doubleBuffer) {
        if (!m_buffer.IsOk() || m_buffer.GetSize() != size)
            m_buffer.Create(size);
        wxMemoryDC memDc(m_buffer);
        DrawCanvas(memDc, size);
        drawZoomRect(memDc);
        paintDc.Blit(0, 0, size.x, size.y, &memDc, 0, 0);
    } else {
        DrawCanvas(paintDc, size);
        drawZoomRect(paintDc);
    }
}

void mpWindow::OnSize(wxSizeEvent& event)
{
    SetCanvasSize(GetClientSize());
    UpdateScrollbars();
    Refresh();
    event.Skip();
}

void mpWindow::OnMouseLeftDown(wxMouseEvent& event)
{
    event.Skip();
    if (!GetPlotArea().Contains(event.GetPosition()))
        return;
    m_dragStart = event.GetPosition();
    m_dragging = true;
    m_zoomRect = wxRect();
    // A hidden window cannot take the mouse; the drag still works while the
    // pointer stays over it.
    if (!HasCapture() && IsShownOnScreen())
        CaptureMouse();
}

void mpWindow::OnMouseMove(wxMouseEvent& event)
{
    event.Skip();
    bool redraw = false;
    if (m_dragging && event.LeftIsDown()) {
        const wxPoint p = event.GetPosition();
        m_zoomRect = wxRect(std::min(p.x, m_dragStart.x), std::min(p.y, m_dragStart.y),
                            std::abs(p.x - m_dragStart.x), std::abs(p.y - m_dragStart.y));
        redraw = true;
    }
    for (mpLayer* layer : m_layers)
        if (layer->IsVisible() && layer->GetLayerType() == mpLAYER_INFO)
            redraw |= static_cast<mpInfoLayer*>(layer)->UpdateInfo(*this, event.GetPosition());
    if (redraw)
        Refresh();
}

void mpWindow::OnMouseLeftUp(wxMouseEvent& event)
{
    event.Skip();
    if (!m_dragging)
        return;
    m_dragging = false;
    if (HasCapture())
        ReleaseMouse();
    const wxPoint p = event.GetPosition();
    wxRect r(std::min(p.x, m_dragStart.x), std::min(p.y, m_dragStart.y),
             std::abs(p.x - m_dragStart.x), std::abs(p.y - m_dragStart.y));
    m_zoomRect = wxRect();
    r.Intersect(GetPlotArea());
    if (r.width > kMinZoomDragPx && r.height > kMinZoomDragPx)
        Fit(p2x(r.x), p2x(r.x + r.width), p2y(r.y + r.height), p2y(r.y));
    else
        Refresh();
}

void mpWindow::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_dragging = false;
    m_zoomRect = wxRect();
    Refresh();
}

void mpWindow::OnContextMenu(wxContextMenuEvent& event)
{
    wxPoint at = event.GetPosition();
    if (at == wxDefaultPosition) {
        const wxRect area = GetPlotArea();
        at = wxPoint(area.x + area.width / 2, area.y + area.height / 2);
    } else {
        at = ScreenToClient(at);
    }
    m_menuPoint = at;
    wxMenu menu;
    menu.Append(mpID_FIT, wxGetTranslation("Fit"), wxGetTranslation("Show every point"));
    menu.Append(mpID_ZOOM_IN, wxGetTranslation("Zoom in"), wxGetTranslation("Zoom in here"));
    menu.Append(mpID_ZOOM_OUT, wxGetTranslation("Zoom out"), wxGetTranslation("Zoom out from here"));
    PopupMenu(&menu, at);
}

void mpWindow::OnMenuFit(wxCommandEvent&)
{
    Fit();
}

void mpWindow::OnMenuZoomIn(wxCommandEvent&)
{
    ZoomIn(m_menuPoint);
}

void mpWindow::OnMenuZoomOut(wxCommandEvent&)
{
    ZoomOut(m_menuPoint);
}

// ---------------------------------------------------------------------------
// mpPrintout

mpPrintout::mpPrintout(mpWindow* drawWindow, const wxString& title) : wxPrintout(title), m_window(drawWindow) {}

bool mpPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !m_window || page != 1)
        return false;
    wxSize size = m_window->GetClientSize();
    if (size.x < 100 || size.y < 100)
        size = wxSize(600, 600);
    const int margin = size.x / 20;
    FitThisSizeToPage(wxSize(size.x + 2 * margin, size.y + 2 * margin));
    OffsetLogicalOrigin(margin, margin);
    m_window->DrawCanvas(*dc, size);
    return true;
}

void mpPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = *maxPage = *pageFrom = *pageTo = 1;
}
