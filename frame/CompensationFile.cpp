// Compensation files: loading, and Set to Zero writing the zero offsets back.
#include "frame/MainFrame.h"

#include <algorithm>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "production/CompensationFile.h"

namespace {

const char* const kInfoCaption        = "Info";
const char* const kFileDialogTitle    = "Choose a file to open";
const char* const kFileDialogFolder   = "./";
const char* const kFileDialogFilter   = "Text files (*.txt)|*.txt";
const char* const kNoFileFound        = "No Compensation file found";
const char* const kLoaded             = "Compensation file loaded";
const char* const kLoadNotRecognized  = "File not recognized!! Can't load compensation values!";
const char* const kLoadSerialMismatch =
    "Serial numbers of the file don't match!! Can't load compensation values!";
const char* const kLoadFirst          = "Please load compensation file first";
const char* const kSaveQuestion       = "Save Zero value to file?";
const char* const kSaveNotRecognized  = "File not recognized!! Can't save offset values!";
const char* const kSaveSerialMismatch =
    "Serial numbers of the file don't match!! Can't save offset values!";
const char* const kSaveNoGeneral      = "No #GENERAL section in the file!! Can't save offset values!";
const char* const kSaveNoSetToZero    = "No #SET TO ZERO section in the file!! Can't save offset values!";
const char* const kSaveWriteFailed    = "The file could not be written!! Offset values not saved!";
const char* const kSaveNotFlushed     =
    "The offset values were written, but the file may not keep them!! Check it.";

// The key line that the chip model's files start with; other kinds have none.
const char* CompensationKey(uint8_t sensorType)
{
    switch (sensorType) {
    case SENSOR_KRV21A: return kCompFileKey21A;
    case SENSOR_KRV31A: return kCompFileKey31A;
    default:            return nullptr;
    }
}

std::string FileSystemPath(const wxString& path)
{
    return std::string(path.fn_str());
}

// Texts that name a path carry its bytes as the file system has them.
wxString FromSystemText(const std::string& text)
{
    const wxString converted = wxString::FromUTF8(text.data(), text.size());
    if (converted.empty() && !text.empty())
        return wxString::From8BitData(text.data(), text.size());
    return converted;
}

// Reads a file the way every compensation-file operation does; a failure goes
// to the toolkit's log and leaves no lines.
sTextFile ReadCompensationText(const wxString& path)
{
    sTextFile file = ReadTextFile(FileSystemPath(path));
    if (!file.opened)
        wxLogError("%s", FromSystemText(file.error));
    else if (!file.decoded)
        wxLogError("Failed to convert file \"%s\" to Unicode.", path);
    return file;
}

void SetSpin(wxSpinCtrl* spin, int value)
{
    spin->SetValue(std::clamp(value, spin->GetMin(), spin->GetMax()));
}

bool ChooseTextFile(wxWindow* parent, wxString& path)
{
    wxFileDialog dialog(parent, wxGetTranslation(kFileDialogTitle), kFileDialogFolder,
                        wxEmptyString, wxGetTranslation(kFileDialogFilter), wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    return true;
}

} // namespace

void cMainFrame::LoadCompensationFile(wxString path, int first)
{
    if (first < 0 || first + 1 >= kSensorCount)
        return;
    const sTextFile file = ReadCompensationText(path);
    const uint32_t serial[kCompSensors] = {g_sensor[first].serialNumber,
                                           g_sensor[first + 1].serialNumber};
    const sCompensationData data = ParseCompensationFile(file.text, CompensationKey(g_sensorType), serial);

    switch (data.end) {
    case eCompLoadEnd::KeyMismatch:
        wxMessageBox(kLoadNotRecognized, kInfoCaption, wxOK, this);
        return;
    case eCompLoadEnd::NoGeneral:
        return;
    default:
        break;
    }

    for (int k = 0; k < data.generalStored; ++k) {
        g_sensor[first + k].hzPerRad = data.sensor[k].hzPerRad;
        g_sensor[first + k].tempOffset = data.sensor[k].tempOffset;
    }
    if (data.end == eCompLoadEnd::SerialMismatch) {
        wxMessageBox(kLoadSerialMismatch, kInfoCaption, wxOK, this);
        return;
    }
    if (data.end >= eCompLoadEnd::NoLinear) {
        for (int k = 0; k < kCompSensors; ++k)
            g_sensor[first + k].radsOffset = data.sensor[k].radsOffset;
    }
    if (data.end >= eCompLoadEnd::NoLut) {
        for (int k = 0; k < kCompSensors; ++k) {
            g_sensor[first + k].linearA = data.sensor[k].linearA;
            g_sensor[first + k].linearB = data.sensor[k].linearB;
            GetCompensationModeCombo(k)->SetSelection(0);   // "Linear"
        }
    }
    if (data.end != eCompLoadEnd::Complete)
        return;

    g_lutRows = static_cast<int32_t>(std::min<size_t>(data.lut.size(), kLutMaxRows));
    for (int32_t r = 0; r < g_lutRows; ++r) {
        for (int k = 0; k < kCompSensors; ++k) {
            g_lut[r].x[k] = data.lut[static_cast<size_t>(r)].x[k];
            g_lut[r].y[k] = data.lut[static_cast<size_t>(r)].y[k];
        }
    }

    // Only 0 and 1 name an entry; any other index leaves the selectors empty.
    const int mode = data.modeIndex <= 1 ? static_cast<int>(data.modeIndex) : wxNOT_FOUND;
    for (int k = 0; k < kCompSensors; ++k) {
        const sSensor& rec = g_sensor[first + k];
        GetCompensationModeCombo(k)->SetSelection(mode);
        GetLinearAText(k)->ChangeValue(FormatFixed(rec.linearA));
        GetZeroOffsetText(k)->ChangeValue(FormatFixed(rec.radsOffset));
        GetLinearBText(k)->ChangeValue(FormatFixed(rec.linearB));
        SetSpin(GetSensitivitySpin(k), SensitivityValue(rec.hzPerRad));
        SetSpin(GetThermometerOffsetSpin(k), rec.tempOffset);
        GetLutText(k)->ChangeValue(LutText(data.lut, k));
        // Later loads leave the technician's choice of these alone.
        if (!g_compFileLoaded) {
            GetThermometerCheck(k)->SetValue(true);
            GetCompensationCheck(k)->SetValue(true);
            GetAveragingCheck(k)->SetValue(true);
        }
    }

    SetStatusText(kLoaded, 0);
    g_compFileLoaded = 1;
    ApplyTimingSettings();
    ResetPlotHistory();
}

void cMainFrame::FindCompensationFile()
{
    const wxString name = CompensationFileName(g_sensor[0].serialNumber);
    if (wxFileName::FileExists(name)) {
        LoadCompensationFile(name, 0);
        return;
    }
    SetStatusText(kNoFileFound, 0);
    ApplyTimingSettings();
    ResetPlotHistory();
}

void cMainFrame::OnLoadCompensationFile(wxCommandEvent&)
{
    RunWithTimerPaused([this] {
        wxString path;
        if (ChooseTextFile(this, path))
            LoadCompensationFile(path, 0);
    });
}

void cMainFrame::OnSetToZero(wxCommandEvent&)
{
    RunWithTimerPaused([this] { SaveZeroOffsets(0); });
}

void cMainFrame::SaveZeroOffsets(int first)
{
    if (first < 0 || first + 1 >= kSensorCount)
        return;
    for (int k = 0; k < kCompSensors; ++k) {
        if (!g_sensor[first + k].compensationOn) {
            wxMessageBox(kLoadFirst, kInfoCaption, wxOK, this);
            return;
        }
    }
    for (int k = 0; k < kCompSensors; ++k) {
        sSensor& rec = g_sensor[first + k];
        rec.radsOffset = AddToOffset(rec.radsOffset, rec.tid);
    }

    // The new offsets are in force from here on, whatever becomes of the file,
    // so the texts and the plots follow them on every way out.
    auto storeInFile = [&] {
        if (wxMessageBox(kSaveQuestion, kInfoCaption, wxYES_NO, this) != wxYES)
            return;

        wxString path = CompensationFileName(g_sensor[first].serialNumber);
        if (!wxFileName::FileExists(path)) {
            SetStatusText(kNoFileFound, 0);
            if (!ChooseTextFile(this, path))
                return;
        }

        const sTextFile file = ReadCompensationText(path);
        const uint32_t serial[kCompSensors] = {g_sensor[first].serialNumber,
                                               g_sensor[first + 1].serialNumber};
        const sZeroSave save =
            RewriteZeroOffsets(file.text, CompensationKey(g_sensorType), serial,
                               g_sensor[first].radsOffset, g_sensor[first + 1].radsOffset);
        switch (save.end) {
        case eZeroSaveEnd::KeyMismatch:
            wxMessageBox(kSaveNotRecognized, kInfoCaption, wxOK, this);
            return;
        case eZeroSaveEnd::SerialMismatch:
            wxMessageBox(kSaveSerialMismatch, kInfoCaption, wxOK, this);
            return;
        case eZeroSaveEnd::NoGeneral:
            wxMessageBox(kSaveNoGeneral, kInfoCaption, wxOK, this);
            return;
        case eZeroSaveEnd::NoSetToZero:
            wxMessageBox(kSaveNoSetToZero, kInfoCaption, wxOK, this);
            return;
        case eZeroSaveEnd::Rewritten:
            break;
        }

        std::string error;
        switch (ReplaceFileContent(FileSystemPath(path), save.content, error)) {
        case eReplaceEnd::Replaced:
            break;
        case eReplaceEnd::Unchanged:
            wxMessageBox(wxString(kSaveWriteFailed) + "\n" + FromSystemText(error), kInfoCaption, wxOK, this);
            break;
        case eReplaceEnd::NotFlushed:
            wxMessageBox(wxString(kSaveNotFlushed) + "\n" + FromSystemText(error), kInfoCaption, wxOK, this);
            break;
        }
    };
    storeInFile();

    for (int k = 0; k < kCompSensors; ++k)
        GetZeroOffsetText(k)->ChangeValue(FormatFixed(g_sensor[first + k].radsOffset));
    ResetPlotHistory();
}
