// Sensor-kind detection at start-up.
#include "frame/Detection.h"

#include "frame/MainFrame.h"
#include "frame/RegisterMap.h"

namespace {

constexpr int kKrv21aTdivMax = 3;
constexpr int kKrv31aTdivMax = 1;
constexpr int kKrv21aRechargeMax = 255;
constexpr int kKrv31aRechargeMax = 31;

uint8_t Nibble(const sRegImage& image, uint8_t address)
{
    return static_cast<uint8_t>((image[address] & reg::kSignatureMask) >> reg::kSignatureShift);
}

bool HasKrv21aSignature(const sRegImage& image)
{
    return !(image[reg::kChipId] & reg::kChipId31A)
        && Nibble(image, reg::kRefCount2) == reg::kRefSig21A
        && Nibble(image, reg::kSensCount2) == reg::kSensSig21A;
}

bool HasKrv31aIdentity(const sRegImage& image)
{
    return (image[reg::kChipId] & reg::kChipId31A)
        && Nibble(image, reg::kRefCount2) == reg::kRefSig31A
        && Nibble(image, reg::kSensCount2) == reg::kSensSig31A;
}

} // namespace

void FillTypeSuffixes(wxString (&suffix)[kTypeSuffixCount])
{
    suffix[SENSOR_QLM] = "_QLM";
    suffix[SENSOR_KRV21A] = "_21A";
    suffix[SENSOR_KRV31A] = "_31A";
    suffix[SENSOR_PX4410] = "_410";
    suffix[SENSOR_UNKNOWN] = "_UNK";
}

uint8_t DecideSensorType(const sRegImage& sensor0, const sRegImage& sensor1)
{
    if (HasKrv21aSignature(sensor0))
        return SENSOR_KRV21A;
    if (HasKrv31aIdentity(sensor1))
        return SENSOR_KRV31A;
    return SENSOR_KRV21A;
}

std::string SensorTypeLabelText(uint8_t sensorType)
{
    return std::string(sensorType == SENSOR_KRV31A ? "KRV-31A" : "KRV-21A") + kBoardName;
}

sKindAdaptation KindAdaptation(uint8_t sensorType)
{
    if (sensorType == SENSOR_KRV31A) {
        // Removes "PX4410", "KRV-21A configurations", "QLM", "ZAPPING".
        return {{6, 1, 2, 2},
                {ID_CHARGE_ALL, ID_FORCE_ALL, ID_SYNC_CONFIG,
                 ID_CHARGE_MODE, ID_CHARGE_MODE + 1, ID_REF, ID_REF + 1},
                false, kKrv31aTdivMax, kKrv31aRechargeMax};
    }
    // Removes "PX4410", "KRV-31A configurations", "QLM", "ZAPPING", "KRV-21A configurations".
    return {{6, 2, 2, 2, 1},
            {ID_CHARGE_ALL, ID_FORCE_ALL, ID_SYNC_CONFIG, ID_WINDOW_MODE, ID_WINDOW_MODE + 1},
            true, kKrv21aTdivMax, kKrv21aRechargeMax};
}

void cMainFrame::DetectSensorType()
{
    FillTypeSuffixes(g_typeSuffix);
    ListSocketsAndSerials();

    // The kind is not known yet, so the first read converts with the KRV-21A
    // rules; what matters here is the identity bytes it leaves in the images.
    g_sensorType = SENSOR_KRV21A;
    ReadAllSensors();
    g_sensorType = DecideSensorType(g_regImage[0], g_regImage[1]);

    const sKindAdaptation adaptation = KindAdaptation(g_sensorType);
    // Removed, not deleted: the pages' controls keep their values and ids.
    wxNotebook* notebook = GetNotebook();
    for (int page : adaptation.pagesToRemove) {
        if (static_cast<size_t>(page) < notebook->GetPageCount())
            notebook->RemovePage(page);
    }
    GetSensorTypeLabel()->SetLabel(SensorTypeLabelText(g_sensorType));
    GetProcedureRadio()->SetSelection(kLabProcedure);
    for (int id : adaptation.disabledIds) {
        if (wxWindow* control = FindWindow(id))
            control->Enable(false);
    }
    if (adaptation.disableFactoryMenu) {
        wxMenuBar* bar = GetMenuBar();
        const int factory = bar ? bar->FindMenu(wxGetTranslation("Factory")) : wxNOT_FOUND;
        if (factory != wxNOT_FOUND)
            bar->EnableTop(factory, false);
    }
    for (int s = 0; s < kSensorCount; ++s) {
        GetTdivSpin(s)->SetRange(0, adaptation.tdivMax);
        GetRechargeThresholdSpin(s)->SetRange(0, adaptation.rechargeMax);
        GetRechargeTargetSpin(s)->SetRange(0, adaptation.rechargeMax);
    }

    for (int s = 0; s < kSensorCount; ++s) {
        g_sensor[s].averagingOn = 0;
        g_sensor[s].compensationOn = 0;
        g_sensor[s].tempOffsetOn = 0;
        g_sensor[s].radsOffset = 0.0;
        GetSensCombo(s)->SetSelection(0);             // "HSENS"
        GetCompensationModeCombo(s)->SetSelection(0); // "Linear"
    }

    LoadLimits();
    FindCompensationFile();
}
