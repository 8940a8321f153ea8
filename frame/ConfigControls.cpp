// Packing the technician's configuration controls into the working register images.
#include "frame/ConfigControls.h"

#include "frame/MainFrame.h"

namespace {

int ControlValue(cMainFrame& frame, const sConfigField& field, int sensor)
{
    const int id = field.idBase + sensor;
    switch (field.control) {
    case eConfigControl::Check:
        if (auto* check = frame.Find<wxCheckBox>(id))
            return check->GetValue() ? 1 : 0;
        break;
    case eConfigControl::Spin:
        if (auto* spin = frame.Find<wxSpinCtrl>(id))
            return spin->GetValue();
        break;
    case eConfigControl::Choice:
    case eConfigControl::Sens:
        if (auto* combo = frame.Find<wxComboBox>(id))
            return combo->GetSelection();
        break;
    }
    return kNoSelection;
}

void SetControlValue(cMainFrame& frame, const sConfigField& field, int sensor, int value)
{
    const int id = field.idBase + sensor;
    switch (field.control) {
    case eConfigControl::Check:
        if (auto* check = frame.Find<wxCheckBox>(id); check && check->GetValue() != (value != 0))
            check->SetValue(value != 0);
        break;
    case eConfigControl::Spin:
        if (auto* spin = frame.Find<wxSpinCtrl>(id); spin && spin->GetValue() != value)
            spin->SetValue(value);
        break;
    case eConfigControl::Choice:
    case eConfigControl::Sens:
        // An index the choice does not list would trip the toolkit's checks.
        if (auto* combo = frame.Find<wxComboBox>(id);
            combo && value >= 0 && static_cast<unsigned>(value) < combo->GetCount() &&
            combo->GetSelection() != value)
            combo->SetSelection(value);
        break;
    }
}

} // namespace

ConfigValues GatherConfigValues(cMainFrame& frame, const sConfigTable& table, int sensor)
{
    ConfigValues values;
    values.reserve(table.count);
    for (const sConfigField& field : table)
        values.push_back(ControlValue(frame, field, sensor));
    return values;
}

void ShowConfigValues(cMainFrame& frame, const sConfigTable& table, int sensor,
                      const ConfigValues& values)
{
    for (size_t n = 0; n < table.count && n < values.size(); ++n)
        SetControlValue(frame, table.fields[n], sensor, values[n]);
}

int ShownSocket(int displaySelection)
{
    return displaySelection < 0 ? 0 : displaySelection;
}

int SensorIndexForSocket(int socket, int sensor)
{
    const int k = 2 * socket + sensor;
    return (socket >= 0 && k < kSensorCount) ? k : -1;
}

void cMainFrame::ReadConfigControls()
{
    const sConfigTable* table = ConfigTableFor(g_sensorType);
    if (!table)
        return;
    const int socket = GetSyncConfigCheck()->GetValue() ? 0 : ShownSocket(GetDisplayCombo()->GetSelection());
    for (int i = 0; i < kSensorCount; ++i) {
        const int k = SensorIndexForSocket(socket, i);
        if (k < 0)
            continue;
        PackConfig(*table, GatherConfigValues(*this, *table, i), g_regImage[k]);
    }
}
