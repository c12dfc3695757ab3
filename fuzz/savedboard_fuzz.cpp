// The saved board reader: any bytes give records or a reason, never a crash; what a restore
// keeps of them fits the board; and a written board reads back as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/savedboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::vector<DataBall> records = SavedBoard::Read(text, &error);
    const SavedBoard::Shape shape{5, 7};
    std::vector<std::string> dropped;
    std::vector<DataBall> kept = SavedBoard::Placeable(records, shape, &dropped);
    if (kept.size() + dropped.size() != records.size()) std::abort();
    int perColumn[5] = {};
    for (const DataBall& b : kept) {
        if (b.IDBall < 1 || b.IDBall > SavedBoard::kMaxBallNumber) std::abort();
        if (b.IDColum < 0 || b.IDColum >= shape.columns || b.IDrow < 0 || b.IDrow > shape.capacity)
            std::abort();
        if (++perColumn[b.IDColum] > shape.capacity) std::abort();
    }
    if (SavedBoard::Read(SavedBoard::Write(Ballclone{records})) != records) std::abort();
    (void)SavedBoard::Problem(records, shape);
    return 0;
}
