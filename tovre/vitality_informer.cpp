/*
 * Creates, counts and frees the record an informer shares with its handles; the destructor marks
 * it dead before dropping the informer's share.
 */
#include "tovre/vitality_informer.h"

namespace tovre {

VitalityInformer::~VitalityInformer() {
    if (!record_) return;
    record_->alive = false;
    release(record_);
}

VitalityInformer::Record* VitalityInformer::take_record() {
    if (!record_) {
        record_ = new Record;
        record_->count = 2;
    } else {
        ++record_->count;
    }
    return record_;
}

void VitalityInformer::release(Record* record) {
    if (record && --record->count == 0) delete record;
}

}  // namespace tovre
