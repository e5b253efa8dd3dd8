// The recorders of the platform's disc-recording service as output devices, and the questions the
// burn job asks the service about a recorder and the disc in it. A recorder is named by its
// service address (kept as the output device's URL).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class COutputDevice;

class CBrennicOutputJob {
public:
    // The authoring recorder's description, exactly as the service reports it.
    static constexpr const char* kAuthoringRecorderDescription = "PIONEER DVD-R   DVR-S201";

    // Appends one output device per recorder that can write DVDs, in the service's order; the
    // caller owns them.
    static void GetDevices(std::vector<COutputDevice*>& list);

    // Information of the recorder.
    static bool Can_Write_DVDPlusR_DoubleLayer_Media(const std::string& device);
    static bool Can_Write_Any_DVD_Media(const std::string& device);
    static bool Is_DVDBurner(const std::string& device) { return Can_Write_Any_DVD_Media(device); }
    static bool Can_Device_Open(const std::string& device);
    static bool Can_Write_Any_Media(const std::string& device);
    static bool Can_Write_Any_CD_Media(const std::string& device);
    static bool Can_Write_To_CDR_Media(const std::string& device);
    static bool Can_Write_To_CDRW_Media(const std::string& device);
    static bool Can_Write_To_DVDR_Media(const std::string& device);
    static bool Can_Write_To_DVDRW_Media(const std::string& device);
    static bool Can_Write_To_DVDRAM_Media(const std::string& device);
    static bool Is_Tovarin_Shipping_Drive(const std::string& device);
    static bool Is_OS_Supported_Drive(const std::string& device);
    static bool Can_Test_Write_DVD_Media(const std::string& device);
    static uint32_t Device_Write_Buffer_Size(const std::string& device);

    // Status of the recorder and its disc (every disc check is false without a disc).
    static bool Device_Is_Becoming_Ready(const std::string& device);
    static bool Device_Is_Any_Media_Present(const std::string& device);
    static bool Device_Contains_Blank_Media(const std::string& device);
    static bool Device_Contains_Erasable_Media(const std::string& device);
    static bool Device_Contains_Overwritable_Media(const std::string& device);
    static bool Device_Contains_DVD_Media(const std::string& device);
    static bool Device_Contains_DVDPlusR_Media(const std::string& device);
    static bool Device_Contains_DVDPlusR_DoubleLayer_Media(const std::string& device);
    static bool Device_Contains_DVDPlusRW_Media(const std::string& device);
    static bool Device_Is_Media_Reserved_For_Our_Use(const std::string& device);
    static bool Device_Tray_Open(const std::string& device);
    static int Device_Get_Media_Type(const std::string& device); // 10 with a DVD, else 255
    static uint32_t Device_Current_Write_Speed(const std::string& device);
    static uint32_t Device_Media_Blocks_Free(const std::string& device);
    static uint32_t Device_Media_Blocks_Used(const std::string& device);
    static uint32_t Device_Media_Blocks_Overwritable(const std::string& device);
    static uint32_t Device_DVDPlusR_DoubleLayer_Layer0_Media_Blocks_Free(const std::string& device);
};
