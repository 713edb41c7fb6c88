// The names of the values and flags of the DMTF's SMBIOS reference (DSP0134).
#pragma once

#include <string_view>

namespace zorv::smbios {

// Words for consecutive values from 0; "A0:Name" goes on from that hexadecimal value. A flag's value is the
// number of its bit.
using TNames = std::string_view;

// The first run ends at bit 31, and the next starts at hexadecimal 40, which is bit 64: the lowest
// bit of the ninth byte. Bits 32 to 63 have no name, so Flags drops them.
inline constexpr TNames kBiosFlags =
    "2:Unknown NotSupported Isa Mca Eisa Pci Pcmcia PlugAndPlay Apm Upgradeable Shadowing VlVesa Escd "
    "BootFromCd "
    "SelectableBoot RomSocketed BootFromPcmcia Edd FloppyNec9800 FloppyToshiba Floppy360Kb Floppy1200Kb "
    "Floppy720Kb "
    "Floppy2880Kb PrintScreen Keyboard8042 SerialServices PrinterServices CgaMonoVideo NecPc98 "
    "40:Acpi UsbLegacy Agp I2oBoot Ls120Boot AtapiZipBoot Ieee1394Boot SmartBattery BiosBootSpecification "
    "FunctionKeyNetworkBoot TargetedContentDistribution Uefi VirtualMachine ManufacturingModeSupported "
    "ManufacturingModeEnabled";
// Counts from 0, so "Reserved" has to stay in front for PowerSwitch to remain 6.
inline constexpr TNames kWakeups =
    "Reserved Other Unknown ApmTimer ModemRing LanRemote PowerSwitch PciPme AcPowerRestored";
// Four words for the four values of two bits, so each status that Security masks out finds a name.
inline constexpr TNames kSecurityStatuses = "Disabled Enabled NotImplemented Unknown";

// Bit numbers and not values: 0x09 has bits 0 and 3 set, which gives HostingBoard and Replaceable.
inline constexpr TNames kBoardFeatures =
    "HostingBoard RequiresDaughterBoard Removable Replaceable HotSwappable";
// Here "Unknown" is 1 and "Other" is 2, the reverse of the lists that begin "1:Other Unknown".
// Motherboard, the tenth word, is 0x0A.
inline constexpr TNames kBoardTypes =
    "1:Unknown Other ServerBlade ConnectivitySwitch SystemManagementModule ProcessorModule IoModule "
    "MemoryModule "
    "DaughterBoard Motherboard ProcessorMemoryModule ProcessorIoModule InterconnectBoard";

// Looked up by the low seven bits, as the top one is the lock. Notebook, the tenth word, is 0x0A.
inline constexpr TNames kChassisTypes =
    "1:Other Unknown Desktop LowProfileDesktop PizzaBox MiniTower Tower Portable Laptop Notebook HandHeld "
    "DockingStation AllInOne SubNotebook SpaceSaving LunchBox MainServerChassis ExpansionChassis SubChassis "
    "BusExpansionChassis PeripheralChassis RaidChassis RackMountChassis SealedCasePc MultiSystem CompactPci "
    "AdvancedTca Blade BladeEnclosure Tablet Convertible Detachable IotGateway EmbeddedPc MiniPc StickPc";
// Serves the boot-up, power and thermal states alike, so a change here shows in three keys.
inline constexpr TNames kChassisStates = "1:Other Unknown Safe Warning Critical NonRecoverable";
inline constexpr TNames kChassisSecurities =
    "1:Other Unknown None ExternalInterfaceLockedOut ExternalInterfaceEnabled";

// Bits 5 and 6 of the setup byte pick the word, so 0x20 is "External".
inline constexpr TNames kCacheLocations = "Internal External Reserved Unknown";
inline constexpr TNames kCacheModes = "WriteThrough WriteBack VariesWithMemoryAddress Unknown";
// Bit numbers from 0, used for both the present and the supported types: 0x0020 is Synchronous.
inline constexpr TNames kSramTypes = "Other Unknown NonBurst Burst PipelineBurst Synchronous Asynchronous";
inline constexpr TNames kCacheTypes = "1:Other Unknown Instruction Data Unified";
// The words follow the standard's values and not the number of ways: 8 is 16-way and 9 is 12-way,
// so sorting them would mislabel caches. A leading digit without a colon is part of the name.
inline constexpr TNames kAssociativities =
    "1:Other Unknown DirectMapped 2WaySetAssociative 4WaySetAssociative FullyAssociative 8WaySetAssociative "
    "16WaySetAssociative 12WaySetAssociative 24WaySetAssociative 32WaySetAssociative 48WaySetAssociative "
    "64WaySetAssociative 20WaySetAssociative";
// Shared by caches and memory arrays, so an edit changes the output of both.
inline constexpr TNames kErrorCorrections = "1:Other Unknown None Parity SingleBitEcc MultiBitEcc Crc";

inline constexpr TNames kProcessorTypes =
    "1:Other Unknown CentralProcessor MathProcessor DspProcessor VideoProcessor";
// Looked up by three bits. The number before "Other" skips 5 and 6, which have no word and come
// out as "Unknown" through NameOf.
inline constexpr TNames kProcessorStatuses = "Unknown Enabled DisabledByUser DisabledByBios Idle 7:Other";
// Bit 0 has no name. 0x000C sets bits 2 and 3, which gives 64BitCapable and MultiCore.
inline constexpr TNames kProcessorFlags =
    "1:Unknown 64BitCapable MultiCore HardwareThread ExecuteProtection EnhancedVirtualization "
    "PowerPerformanceControl 128BitCapable Arm64SocId";
// One unbroken run from 1, so a word added or dropped in the middle would shift the names of all
// later sockets. SocketLga775 is the 21st word and so 0x15.
inline constexpr TNames kProcessorUpgrades =
    "1:Other Unknown DaughterBoard ZifSocket ReplaceablePiggyBack None LifSocket Slot1 Slot2 370PinSocket "
    "SlotA SlotM "
    "Socket423 SocketASocket462 Socket478 Socket754 Socket940 Socket939 SocketMpga604 SocketLga771 "
    "SocketLga775 "
    "SocketS1 SocketAm2 SocketF1207 SocketLga1366 SocketG34 SocketAm3 SocketC32 SocketLga1156 SocketLga1567 "
    "SocketPga988a SocketBga1288 SocketRpga988b SocketBga1023 SocketBga1224 SocketLga1155 SocketLga1356 "
    "SocketLga2011 SocketFs1 SocketFs2 SocketFm1 SocketFm2 SocketLga20113 SocketLga13563 SocketLga1150 "
    "SocketBga1168 "
    "SocketBga1234 SocketBga1364 SocketAm4 SocketLga1151 SocketBga1356 SocketBga1440 SocketBga1515 "
    "SocketLga36471 "
    "SocketSp3 SocketSp3r2 SocketLga2066 SocketBga1392 SocketBga1510 SocketBga1528 SocketLga4189 "
    "SocketLga1200 "
    "SocketLga4677 SocketLga1700 SocketBga1744 SocketBga1781 SocketBga1211 SocketBga2422 SocketLga1211 "
    "SocketLga2422 SocketLga5773 SocketBga5773 SocketAm5 SocketSp5 SocketSp6 SocketBga883 SocketBga1190 "
    "SocketBga4129 SocketLga4710 SocketLga7529";

// Three runs: 0 to 0x23, 0xA0 to 0xA4, and 0xFF alone. Values between them have no word and come
// out as "Unknown".
inline constexpr TNames kConnectorTypes =
    "None Centronics MiniCentronics Proprietary Db25Male Db25Female Db15Male Db15Female Db9Male Db9Female "
    "Rj11 Rj45 "
    "50PinMiniScsi MiniDin MicroDin Ps2 Infrared HpHil AccessBusUsb SsaScsi CircularDin8Male "
    "CircularDin8Female "
    "OnBoardIde OnBoardFloppy 9PinDualInline 25PinDualInline 50PinDualInline 68PinDualInline "
    "OnBoardSoundInputFromCdRom MiniCentronicsType14 MiniCentronicsType26 MiniJackHeadphones Bnc Ieee1394 "
    "SasSataPlugReceptacle UsbTypeCReceptacle A0:Pc98 Pc98Hireso PcH98 Pc98Note Pc98Full FF:Other";
// "8251FifoCompatible" begins with digits but has no colon, so it takes the next value, 0xA1.
inline constexpr TNames kPortTypes =
    "None ParallelPortXtAtCompatible ParallelPortPs2 ParallelPortEcp ParallelPortEpp ParallelPortEcpEpp "
    "SerialPortXtAtCompatible SerialPort16450Compatible SerialPort16550Compatible SerialPort16550aCompatible "
    "ScsiPort MidiPort JoystickPort KeyboardPort MousePort SsaScsi Usb FirewireIeeeP1394 PcmciaTypeI "
    "PcmciaTypeII "
    "PcmciaTypeIII Cardbus AccessBusPort ScsiII ScsiWide Pc98 Pc98Hireso PcH98 VideoPort AudioPort ModemPort "
    "NetworkPort Sata Sas MultiFunctionDisplayPort Thunderbolt A0:8251Compatible 8251FifoCompatible FF:Other";

// The run from A0 ends with PciExpress3X16 at 0xB6, and B8 restarts the count because 0xB7 has no
// word. Without that number PciExpress4 would land on 0xB7 and the names after it would be one too
// low.
inline constexpr TNames kSlotTypes =
    "1:Other Unknown Isa Mca Eisa Pci PcCardPcmcia VlVesa Proprietary ProcessorCard ProprietaryMemoryCard "
    "IoRiserCard NuBus Pci66 Agp Agp2x Agp4x PciX Agp8x M2Socket1Dp M2Socket1Sd M2Socket2 M2Socket3 MxmTypeI "
    "MxmTypeII MxmTypeIII MxmTypeIIIHe MxmTypeIV Mxm3TypeA Mxm3TypeB PciExpress2Sff8639U2 "
    "PciExpress3Sff8639U2 "
    "PciExpressMini52PinWithKeepOuts PciExpressMini52PinWithoutKeepOuts PciExpressMini76Pin "
    "PciExpress4Sff8639U2 "
    "PciExpress5Sff8639U2 OcpNic3SmallFormFactor OcpNic3LargeFormFactor OcpNicPriorTo3 30:CxlFlexbus1 "
    "A0:Pc98C20 Pc98C24 Pc98E Pc98LocalBus Pc98Card "
    "PciExpress PciExpressX1 PciExpressX2 PciExpressX4 PciExpressX8 PciExpressX16 "
    "PciExpress2 PciExpress2X1 PciExpress2X2 PciExpress2X4 PciExpress2X8 PciExpress2X16 "
    "PciExpress3 PciExpress3X1 PciExpress3X2 PciExpress3X4 PciExpress3X8 PciExpress3X16 "
    "B8:PciExpress4 PciExpress4X1 PciExpress4X2 PciExpress4X4 PciExpress4X8 PciExpress4X16 "
    "PciExpress5 PciExpress5X1 PciExpress5X2 PciExpress5X4 PciExpress5X8 PciExpress5X16 "
    "PciExpress6 EdsffE1 EdsffE3";
// X16 is the 13th word, so it belongs to 0x0D and not to 16.
inline constexpr TNames kSlotWidths = "1:Other Unknown 8Bit 16Bit 32Bit 64Bit 128Bit X1 X2 X4 X8 X12 X16 X32";

// The run from 1 ends with NuBus at 0x0A; the one from A0 ends with CxlAddOnCard at 0xA4.
inline constexpr TNames kMemoryLocations =
    "1:Other Unknown SystemBoardOrMotherboard IsaAddOnCard EisaAddOnCard PciAddOnCard McaAddOnCard "
    "PcmciaAddOnCard "
    "ProprietaryAddOnCard NuBus A0:Pc98C20AddOnCard Pc98C24AddOnCard Pc98EAddOnCard Pc98LocalBusAddOnCard "
    "CxlAddOnCard";
inline constexpr TNames kMemoryUses =
    "1:Other Unknown SystemMemory VideoMemory FlashMemory NonVolatileRam CacheMemory";
// Dimm is 9, and Sodimm is 0x0D.
inline constexpr TNames kFormFactors =
    "1:Other Unknown Simm Sip Chip Dip Zip ProprietaryCard Dimm Tsop RowOfChips Rimm Sodimm Srimm FbDimm Die";
// 0x16 and 0x17 have no word, so the number puts Ddr3 on its value; from there Ddr4 comes to 0x1A
// and Ddr5 to 0x22.
inline constexpr TNames kMemoryTypes =
    "1:Other Unknown Dram Edram Vram Sram Ram Rom Flash Eeprom Feprom Eprom Cdram 3Dram Sdram Sgram Rdram "
    "Ddr Ddr2 "
    "Ddr2FbDimm 18:Ddr3 Fbd2 Ddr4 Lpddr Lpddr2 Lpddr3 Lpddr4 LogicalNonVolatileDevice Hbm Hbm2 Ddr5 Lpddr5 "
    "Hbm3";
// Bit 0 has no name. 0x4080 sets bits 7 and 14, which gives Synchronous and Unbuffered.
inline constexpr TNames kMemoryDetails =
    "1:Other Unknown FastPaged StaticColumn PseudoStatic Rambus Synchronous Cmos Edo WindowDram CacheDram "
    "NonVolatile Registered Unbuffered Lrdimm";

inline constexpr TNames kPointingTypes =
    "1:Other Unknown Mouse TrackBall TrackPoint GlidePoint TouchPad TouchScreen OpticalSensor";
// Usb is the third word from A0 and so 0xA2.
inline constexpr TNames kPointingInterfaces =
    "1:Other Unknown Serial Ps2 Infrared HpHil BusMouse AdbAppleDesktopBus A0:BusMouseDb9 BusMouseMicroDin "
    "Usb I2c Spi";
// Battery compares the byte with 2 to detect an unknown chemistry, so "Unknown" must keep that
// value.
inline constexpr TNames kChemistries =
    "1:Other Unknown LeadAcid NickelCadmium NickelMetalHydride LithiumIon ZincAir LithiumPolymer";

}  // namespace zorv::smbios
