// The Project Properties sheet's transfer table: for every control of the seven pages, the
// settings field it shows, how its value converts in each direction, the range or byte limit that
// the data exchange enforces, and the step of OK that stores it. The pages exchange their values
// with their controls through the table (CPropValues::Exchange), the sheet loads every value from
// the settings when it opens (CPropValues::Load) and OK stores them in the steps' order
// (ApplyProperties).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/settings.h"
#include "ui/categories.h"

class CDataExchange;
class CQuarnDoc;

enum class XferKind : uint8_t {
    Check,         // an int, 0 or 1, for a flag
    CheckInverted, // as Check, but the box is ticked when the stored flag is 0
    Radio,         // an int, the index of the checked button of the group, for an 8-bit choice
    Unsigned,      // an unsigned int for a number; stored as its low bits
    Signed,        // an int for a number with a signed range; stored as its low bits
    Text,          // a string for a text field: trimmed when stored, cut at the field's width
    Keywords,      // a string through the keyword accessors, untrimmed, no limit
    Categories,    // the category list for the three category arrays, copied whole
    Carried,       // no control: the value passes through unchanged
};

enum : uint8_t {
    XF_RANGE = 1,            // the number must lie in minimum..maximum
    XF_NO_CONTROL_CHARS = 2, // the text goes into request lines: no control characters
    XF_ROBOTS = 4,           // stored with the robots reset of the address records
};

struct XferRow {
    uint32_t page;    // template of the page
    uint32_t control; // 0: no control
    const SettingField* field;
    XferKind kind;
    uint8_t step; // the step of OK that stores it (1 to 7)
    uint8_t flags;
    int32_t minimum;
    int32_t maximum;
    uint16_t maxBytes; // texts: the most bytes the field keeps (its width less the NUL)
};

extern const XferRow g_transferTable[];
extern const int g_transferRowCount;

// The row of a control on a page; -1 when the table has none.
int TransferRow(uint32_t page, uint32_t control);

// One plain value per control: an int for check boxes, radio groups and signed numbers, an
// unsigned int for numbers, a string for texts.
struct XferValue {
    int32_t number = 0;
    uint32_t unsignedNumber = 0;
    std::string text;
};

// The values of the whole sheet, one per row of the table, and the category list.
class CPropValues
{
public:
    CPropValues();

    // Every row from the settings: numbers widened, texts and category arrays as they are, the
    // inverted checks ticked when the stored flag is 0.
    void Load(const CProjectSettings& settings);
    // One row into the settings.
    void StoreRow(int row, CProjectSettings& settings) const;
    // The rows of one OK step, in table order (the robots row only as its plain field).
    void StoreStep(int step, CProjectSettings& settings) const;

    // The exchange of a page's rows with its controls, in table order: the check, radio, number
    // and text exchanges with the ranges, byte limits and character rule of each row. A radio
    // group with no button checked (a stored choice that the page does not offer) keeps its value.
    void Exchange(CDataExchange& dx, uint32_t page);

    XferValue& Value(uint32_t page, uint32_t control);
    const XferValue& Value(uint32_t page, uint32_t control) const;
    std::vector<XferValue>& Values() { return m_values; }

    FileCategoryList m_categories;

private:
    std::vector<XferValue> m_values;
};

// OK of the sheet, in its order: (1) Summary, File Retrieval and the Browsing/Mirroring fields
// but the file names; (2) the file-name option, moving stored files when it changed; (3)
// Exploration; (4) the keywords, clearing every record's no-keywords bit when they changed;
// (5) Exclusions; (6) Netiquette, with the robots reset of the records; (7) Advanced; (8) the
// document marked modified. False when the renaming was cancelled: steps 3 to 8 are then not
// carried out.
bool ApplyProperties(CQuarnDoc& doc, const CPropValues& values);
// Step 2 alone (also for Relink now): the option takes the value, files moved first when it
// differs; false when cancelled.
bool ApplyBrowserNames(CQuarnDoc& doc, const CPropValues& values);
