#include "test/completion_watch.h"

#include "test/test.h"

TCompletionWatch::TCompletionWatch(TForm1& form)
    : form_(form), formHandler_(form.ZQV1().OnComplete()) {
  form_.ZQV1().SetOnComplete([this](zqv::TObject* sender) {
    if (formHandler_) formHandler_(sender);
    ++count_;
    emit Completed();
  });
}

TCompletionWatch::~TCompletionWatch() {
  form_.ZQV1().SetOnComplete(formHandler_);
}
