// Recursive-descent parser of the expression language. Precedence, lowest first:
// or; and; not; comparisons; + -; * / div mod; unary minus.
#include "reporting/error.h"
#include "reporting/expr_node.h"
#include "reporting/expr_functions.h"
#include "reporting/expression.h"

namespace orv::reporting {

class ExprParser {
 public:
  explicit ExprParser(Expression& e) : e_(e), s_(e.text_) {}

  void Run() {
    Skip();
    if (pos_ >= s_.size()) Fail("empty expression");
    e_.root_ = ParseOr();
    Skip();
    if (pos_ < s_.size()) Fail(QString("unexpected \"%1\"").arg(s_.mid(pos_, 10)));
  }

 private:
  [[noreturn]] void Fail(const QString& why) const {
    throw ReportError(QString("invalid expression \"%1\": %2 at position %3")
                          .arg(s_, why).arg(pos_ + 1));
  }

  int Add(ExprNode n) {
    e_.nodes_.push_back(std::move(n));
    return static_cast<int>(e_.nodes_.size()) - 1;
  }

  void Skip() {
    while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
  }

  bool IsIdentStart(QChar c) const { return c.isLetter() || c == '_'; }
  bool IsIdentChar(QChar c) const { return c.isLetterOrNumber() || c == '_'; }

  // Reads an identifier at pos_ (a trailing '#' belongs to it: Page#, Line#).
  QString Ident() {
    const qsizetype start = pos_;
    while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '#') ++pos_;
    return s_.mid(start, pos_ - start);
  }

  // Reads a keyword (and, or, not, div, mod) when one starts here.
  bool Keyword(const char* word) {
    Skip();
    const qsizetype n = qstrlen(word);
    if (s_.mid(pos_, n).compare(QLatin1String(word), Qt::CaseInsensitive) != 0) return false;
    if (pos_ + n < s_.size() && IsIdentChar(s_[pos_ + n])) return false;
    pos_ += n;
    return true;
  }

  bool Symbol(const char* sym) {
    Skip();
    const qsizetype n = qstrlen(sym);
    if (s_.mid(pos_, n) != QLatin1String(sym)) return false;
    // "<" must not swallow the start of a <Dataset."Field"> reference.
    if (sym[0] == '<' && n == 1 && LooksLikeReference()) return false;
    pos_ += n;
    return true;
  }

  QString QuotedText(QChar quote) {
    QString out;
    ++pos_;
    for (;;) {
      if (pos_ >= s_.size()) Fail("unterminated text");
      if (s_[pos_] == quote) {
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == quote) {
          out += quote;
          pos_ += 2;
          continue;
        }
        ++pos_;
        return out;
      }
      out += s_[pos_++];
    }
  }

  // Tries <Name> or <Dataset."Field"> or <Dataset.Field> at pos_; on success fills the parts.
  bool TryReference(QString* first, QString* second, qsizetype* end) const {
    qsizetype p = pos_ + 1;
    if (p >= s_.size() || !IsIdentStart(s_[p])) return false;
    const qsizetype start = p;
    while (p < s_.size() && IsIdentChar(s_[p])) ++p;
    if (p < s_.size() && s_[p] == '#') ++p;
    *first = s_.mid(start, p - start);
    second->clear();
    if (p < s_.size() && s_[p] == '.') {
      ++p;
      if (p < s_.size() && s_[p] == '"') {
        const qsizetype close = s_.indexOf('"', p + 1);
        if (close < 0) return false;
        *second = s_.mid(p + 1, close - p - 1);
        p = close + 1;
      } else {
        const qsizetype fs = p;
        while (p < s_.size() && IsIdentChar(s_[p])) ++p;
        if (p == fs) return false;
        *second = s_.mid(fs, p - fs);
      }
    }
    if (p >= s_.size() || s_[p] != '>') return false;
    *end = p + 1;
    return true;
  }

  bool LooksLikeReference() const {
    QString a, b;
    qsizetype end;
    return TryReference(&a, &b, &end);
  }

  int Binary(BinaryOp op, int a, int b) {
    ExprNode n;
    n.kind = ExprNode::Kind::Binary;
    n.op = static_cast<int>(op);
    n.a = a;
    n.b = b;
    return Add(std::move(n));
  }

  // Guards the recursion so that a hostile text cannot exhaust the stack.
  struct Depth {
    explicit Depth(ExprParser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) p_.Fail("expression nested too deeply");
    }
    ~Depth() { --p_.depth_; }
    ExprParser& p_;
  };
  static constexpr int kMaxDepth = 200;

  int ParseOr() {
    Depth guard(*this);
    int left = ParseAnd();
    while (Keyword("or")) left = Binary(BinaryOp::Or, left, ParseAnd());
    return left;
  }

  int ParseAnd() {
    int left = ParseNot();
    while (Keyword("and")) left = Binary(BinaryOp::And, left, ParseNot());
    return left;
  }

  int ParseNot() {
    Depth guard(*this);
    if (Keyword("not")) {
      ExprNode n;
      n.kind = ExprNode::Kind::Unary;
      n.op = static_cast<int>(UnaryOp::Not);
      n.a = ParseNot();
      return Add(std::move(n));
    }
    return ParseComparison();
  }

  int ParseComparison() {
    const int left = ParseAdditive();
    static const struct { const char* sym; BinaryOp op; } kOps[] = {
        {"<>", BinaryOp::Ne}, {"<=", BinaryOp::Le}, {">=", BinaryOp::Ge},
        {"=", BinaryOp::Eq},  {"<", BinaryOp::Lt},  {">", BinaryOp::Gt}};
    for (const auto& o : kOps)
      if (Symbol(o.sym)) return Binary(o.op, left, ParseAdditive());
    return left;
  }

  int ParseAdditive() {
    int left = ParseMultiplicative();
    for (;;) {
      if (Symbol("+")) left = Binary(BinaryOp::Add, left, ParseMultiplicative());
      else if (Symbol("-")) left = Binary(BinaryOp::Sub, left, ParseMultiplicative());
      else return left;
    }
  }

  int ParseMultiplicative() {
    int left = ParseUnary();
    for (;;) {
      if (Symbol("*")) left = Binary(BinaryOp::Mul, left, ParseUnary());
      else if (Symbol("/")) left = Binary(BinaryOp::Div, left, ParseUnary());
      else if (Keyword("div")) left = Binary(BinaryOp::IntDiv, left, ParseUnary());
      else if (Keyword("mod")) left = Binary(BinaryOp::Mod, left, ParseUnary());
      else return left;
    }
  }

  int ParseUnary() {
    Depth guard(*this);
    if (Symbol("-")) {
      ExprNode n;
      n.kind = ExprNode::Kind::Unary;
      n.op = static_cast<int>(UnaryOp::Neg);
      n.a = ParseUnary();
      return Add(std::move(n));
    }
    if (Symbol("+")) return ParseUnary();
    return ParsePrimary();
  }

  int ParsePrimary() {
    Skip();
    if (pos_ >= s_.size()) Fail("unexpected end");
    const QChar c = s_[pos_];
    if (c == '(') {
      ++pos_;
      const int inner = ParseOr();
      if (!Symbol(")")) Fail("missing \")\"");
      return inner;
    }
    if (c == '\'' || c == '"') {
      ExprNode n;
      n.literal = Value::Text(QuotedText(c));
      return Add(std::move(n));
    }
    if (c.isDigit() || (c == '.' && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit()))
      return Number();
    if (c == '<') {
      QString first, second;
      qsizetype end;
      if (!TryReference(&first, &second, &end)) Fail("unexpected \"<\"");
      pos_ = end;
      return Reference(first, second);
    }
    if (IsIdentStart(c)) {
      const QString id = Ident();
      Skip();
      if (pos_ < s_.size() && s_[pos_] == '(') return Call(id);
      if (pos_ < s_.size() && s_[pos_] == '.') {
        ++pos_;
        Skip();
        if (pos_ < s_.size() && s_[pos_] == '"') return Reference(id, QuotedText('"'));
        if (pos_ < s_.size() && IsIdentStart(s_[pos_])) return Reference(id, Ident());
        Fail("field name expected after \".\"");
      }
      if (id.compare("true", Qt::CaseInsensitive) == 0 ||
          id.compare("false", Qt::CaseInsensitive) == 0) {
        ExprNode n;
        n.literal = Value::Bool(id.compare("true", Qt::CaseInsensitive) == 0);
        return Add(std::move(n));
      }
      return Reference(id, {});
    }
    Fail(QString("unexpected \"%1\"").arg(c));
  }

  int Number() {
    const qsizetype start = pos_;
    while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      qsizetype p = pos_ + 1;
      if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
      if (p < s_.size() && s_[p].isDigit()) {
        pos_ = p;
        while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
      }
    }
    bool ok = false;
    const double d = s_.mid(start, pos_ - start).toDouble(&ok);
    if (!ok) Fail("bad number");
    ExprNode n;
    n.literal = Value::Number(d);
    return Add(std::move(n));
  }

  int Reference(const QString& first, const QString& second) {
    ExprNode n;
    n.kind = second.isNull() ? ExprNode::Kind::Name : ExprNode::Kind::Field;
    n.name = first;
    n.name2 = second;
    return Add(std::move(n));
  }

  int Call(const QString& name) {
    ++pos_;  // '('
    ExprNode n;
    n.name = name;
    const int agg = AggregateId(name);
    if (agg >= 0) {
      n.kind = ExprNode::Kind::Aggregate;
      n.op = agg;
    } else {
      n.kind = ExprNode::Kind::Call;
      n.op = FunctionId(name);
      if (n.op < 0) Fail(QString("unknown function %1").arg(name));
    }
    Skip();
    if (!Symbol(")")) {
      do n.args.push_back(ParseOr());
      while (Symbol(","));
      if (!Symbol(")")) Fail(QString("missing \")\" after the arguments of %1").arg(name));
    }
    if (n.kind == ExprNode::Kind::Call) {
      const QString why = CheckArity(n.op, static_cast<int>(n.args.size()));
      if (!why.isEmpty()) Fail(why);
    } else if (n.args.empty() || n.args.size() > 3) {
      Fail(QString("%1 takes one to three arguments").arg(name));
    }
    return Add(std::move(n));
  }

  Expression& e_;
  const QString& s_;
  qsizetype pos_ = 0;
  int depth_ = 0;
};

Expression Expression::Parse(const QString& text) {
  Expression e;
  e.text_ = text;
  ExprParser(e).Run();
  return e;
}

}  // namespace orv::reporting
