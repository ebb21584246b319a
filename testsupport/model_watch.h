#pragma once
// Item models watched for broken model contracts for the length of a test: each watched model
// gets a QAbstractItemModelTester (reporting as warnings, owned by the model), and what the
// testers report is collected. Header-only; the tests target links Qt6::Test.
#include <QAbstractItemModelTester>
#include <QStringList>

namespace orv::testsupport {

class ModelContractWatch {
 public:
  // Collects the testers' reports until destroyed; one watch at a time.
  ModelContractWatch() {
    Reports().clear();
    previous_ = qInstallMessageHandler(Collect);
  }
  ~ModelContractWatch() { qInstallMessageHandler(previous_); }
  ModelContractWatch(const ModelContractWatch&) = delete;
  ModelContractWatch& operator=(const ModelContractWatch&) = delete;

  // `model` is checked from now on, as long as it lives.
  void Watch(QAbstractItemModel* model) {
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Warning, model);
  }
  // What the testers reported so far.
  const QStringList& reports() const { return Reports(); }

 private:
  static QStringList& Reports() {
    static QStringList reports;
    return reports;
  }
  static void Collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category && QLatin1String(context.category) == QLatin1String("qt.modeltest")) Reports() << message;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace orv::testsupport
