// Placeholder: the plot kit grows here. Layers hold only data until drawn.
#pragma once
#include <vector>
#include <wx/string.h>

class mpLayer {
public:
    explicit mpLayer(const wxString& name = wxEmptyString) : m_name(name) {}
    virtual ~mpLayer() = default;
    const wxString& GetName() const { return m_name; }
    void SetName(const wxString& name) { m_name = name; }
protected:
    wxString m_name;
};

class mpFXYVector : public mpLayer {
public:
    explicit mpFXYVector(const wxString& name = wxEmptyString, int flags = 0)
        : mpLayer(name), m_flags(flags) {}
    void SetData(const std::vector<double>& xs, const std::vector<double>& ys) { m_xs = xs; m_ys = ys; }
    const std::vector<double>& GetXs() const { return m_xs; }
    const std::vector<double>& GetYs() const { return m_ys; }
private:
    int m_flags;
    std::vector<double> m_xs, m_ys;
};
