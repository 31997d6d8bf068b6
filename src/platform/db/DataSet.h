// DataSet.h - fields, datasets and data sources.
//
// TDataSet is the base of queries, stored procedures and memory tables: a
// buffer of rows with fields, navigation, the edit states, the events in the
// platform's order, a client-side filter and the cached-update bookkeeping.
// Subclasses fill the buffer (OpenCursor, then FetchRows as navigation
// reaches rows not yet fetched) and write changes (ApplyChanges). What needs
// every row (RecordCount, Last, a filter, a change, Locate and Lookup past
// the rows fetched) fetches the rest first; callers see no difference.
// TDataSource links a dataset to data-aware controls: forms listen through
// its events, controls through TDataLink objects registered with it.
// TRowReader reads any visible row without moving to it.
//
// States (State()):
//   1. dsInactive --Open--> dsBrowse --Close--> dsInactive
//   2. dsBrowse --Edit--> dsEdit, --Insert/Append--> dsInsert
//   3. dsEdit/dsInsert --Post/Cancel--> dsBrowse
//   4. navigation in dsEdit/dsInsert posts a modified row, cancels an untouched one
//   5. dsCalcFields only while OnCalcFields runs
#pragma once

#include "platform/Variant.h"
#include "platform/db/DBTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

class TDataLink;
class TDataSet;
class TDataSource;
class TField;
class TRowReader;
class RowStore;
struct DataSetOps;

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;
using TFieldNotifyEvent = std::function<void(TField&)>;
using TFieldGetTextEvent = std::function<void(TField&, std::string& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField&, const std::string& text)>;

class TField {
 public:
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;
  ~TField();

  const std::string& FieldName() const { return m_name; }
  TFieldType DataType() const { return m_type; }
  /// The platform's class of a field of this type: "TStringField", "TFloatField"
  /// (Oracle numbers), "TDateTimeField" (an Oracle DATE), "TBlobField" ...; "TField" when unknown.
  const char* ClassName() const;
  TFieldKind FieldKind() const { return m_kind; }
  bool Calculated() const { return m_kind == TFieldKind::fkCalculated; }
  bool IsBlob() const { return m_type == TFieldType::ftBlob || m_type == TFieldType::ftMemo; }
  /// Position in the dataset's Fields.
  int Index() const { return m_index; }
  int Size() const { return m_size; }
  TDataSet& DataSet() const { return *m_dataSet; }

  std::string DisplayLabel;   ///< "" shows FieldName
  std::string DisplayFormat;  ///< FormatFloat / FormatDateTime mask for DisplayText
  std::string EditFormat;     ///< mask for Text of numeric fields; "" uses none
  /// Edit mask ("99.999-999;0;_"): with a second section of 0 only the typed
  /// characters are stored by SetText, and DisplayText shows them masked.
  std::string EditMask;
  bool ReadOnly = false;
  bool Visible = true;
  bool Required = false;
  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  /// The caption a grid shows.
  const std::string& Caption() const { return DisplayLabel.empty() ? m_name : DisplayLabel; }

  /// Null on an empty or inactive dataset.
  Variant Value() const;
  /// Only in dsEdit/dsInsert (dsCalcFields for calculated fields), otherwise
  /// EDatabaseError "Dataset not in edit or insert mode"; converted to the field's
  /// type (EConvertError when impossible); "" makes a string field Null.
  void SetValue(const Variant& v);
  void Clear() { SetValue(Variant::Null()); }
  bool IsNull() const;

  /// Readers give "" / 0 / false for Null.
  std::string AsString() const;
  /// AsString without a copy of a stored text or blob (scratch holds any other
  /// value's text). Valid until the dataset moves, changes or closes, or scratch changes.
  std::string_view AsStringView(std::string& scratch) const;
  std::int32_t AsInteger() const;
  std::int64_t AsLargeInt() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  void SetAsString(std::string_view v);
  void SetAsInteger(std::int32_t v) { SetValue(Variant(v)); }
  void SetAsLargeInt(std::int64_t v) { SetValue(Variant(v)); }
  void SetAsFloat(double v) { SetValue(Variant(v)); }
  void SetAsCurrency(Currency v) { SetValue(Variant(v)); }
  void SetAsDateTime(TDateTime v) { SetValue(Variant::FromDate(v)); }
  void SetAsBoolean(bool v) { SetValue(Variant(v)); }

  /// The value when the row was fetched or last applied; Null for an inserted row.
  Variant OldValue() const;
  /// The current (possibly edited) value.
  Variant NewValue() const { return Value(); }
  /// In dsInsert, the value the insert gave the field (OnNewRecord and AfterInsert, or the row
  /// as MarkNewRecordValues kept it): what a change of the new row is told from; Null otherwise.
  Variant NewRecordValue() const;

  /// Edit text: EditFormat for numbers, the plain value otherwise; OnGetText overrides.
  std::string Text() const;
  /// Parses the text in the current settings ("" clears); strips mask literals;
  /// OnSetText, when set, receives the text instead.
  void SetText(std::string_view text);
  /// Display text: DisplayFormat, the edit mask, or the platform's default rendering.
  std::string DisplayText() const;

  /// True once the field was given a new value in the current edit (the platform's blob Modified);
  /// assigning the value it holds leaves it false.
  bool Modified() const { return m_modified; }

 private:
  friend class TDataSet;
  friend struct DataSetOps;
  TField(TDataSet& owner, std::string name, TFieldType type, TFieldKind kind, int size);

  TDataSet* m_dataSet;
  std::string m_name;
  TFieldType m_type;
  TFieldKind m_kind;
  int m_size;
  int m_index = 0;
  int m_slot = 0;  ///< column of the row buffer, or of the calculated buffer
  bool m_modified = false;
};

/// A pending row change handed to ApplyChanges; read its values through
/// TDataSet::ChangeValue.
struct TRowChange {
  TUpdateKind kind;
  const std::vector<Variant>* newValues;  ///< by data slot; nullptr for ukDelete
  const std::vector<Variant>* oldValues;  ///< by data slot; nullptr for ukInsert
};

class TDataSet {
 public:
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;
  virtual ~TDataSet();

  std::string Name;

  /// Rows one fetch reads from the source: the first rows at Open, then as
  /// many again whenever navigation reaches past those fetched.
  static constexpr int kFetchRows = 100;

  // ---- open and close -------------------------------------------------------
  void Open();
  void Close();
  bool Active() const;
  void SetActive(bool on) { on ? Open() : Close(); }
  TDataSetState State() const;
  /// The dataset is in dsEdit or dsInsert.
  bool Editing() const { return State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert; }

  // ---- fields ---------------------------------------------------------------
  int FieldCount() const;
  /// Position must be in range (asserted).
  TField& Fields(int i) const;
  /// Any letter case; a dotted name ("I.VALOR_TOTAL") absent as such finds the
  /// name after the last dot; nullptr when absent.
  TField* FindField(std::string_view name) const;
  /// Throws EDatabaseError "<Name>: Field 'X' not found".
  TField& FieldByName(std::string_view name) const;
  std::vector<std::string> GetFieldNames() const;
  /// Defines a persistent field (inactive dataset only). Data fields bind to the
  /// column of that name at Open; calculated fields are filled by OnCalcFields.
  TField& AddField(std::string name, TFieldType type, int size = 0,
                   TFieldKind kind = TFieldKind::fkData);
  /// Removes every persistent field (inactive dataset only).
  void ClearFields();

  // ---- navigation (over visible rows: not deleted, accepted by the filter) ---
  void First();
  void Last();
  void Next();
  void Prior();
  /// Returns the number of rows moved.
  int MoveBy(int distance);
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const;
  /// Visible rows (not deleted, accepted by the filter); a row being inserted is not counted.
  /// Fetches every row first.
  int RecordCount() const;
  /// Rows read from the source so far (all of them once RecordCount was asked); 0 when closed.
  int RowsFetched() const;
  /// Visible rows among those fetched so far, fetching none: RecordCount() once
  /// MoreToFetch() is false. 0 when closed.
  int FetchedRecordCount() const;
  /// The source may have rows not fetched yet (reading past the fetched ones fetches them).
  bool MoreToFetch() const;
  /// 1-based; 0 on an empty dataset or a row being inserted.
  int RecNo() const;
  void SetRecNo(int recNo);
  TBookmark GetBookmark() const;
  /// Throws EDatabaseError "Record not found" when the row is gone.
  void GotoBookmark(const TBookmark& b);
  bool BookmarkValid(const TBookmark& b) const;
  void FreeBookmark(TBookmark& b) { b = TBookmark{}; }
  /// Key fields separated by ';'; partial keys match a prefix of the text form.
  bool Locate(std::string_view keyFields, const Variant& keyValue, TLocateOptions options = 0);
  bool Locate(std::string_view keyFields, const std::vector<Variant>& keyValues,
              TLocateOptions options = 0);
  /// Value of resultField in the first row matching exactly; Null when none; does
  /// not move (a pending edit is posted first, as by navigation).
  Variant Lookup(std::string_view keyFields, const Variant& keyValue, std::string_view resultField);
  Variant Lookup(std::string_view keyFields, const std::vector<Variant>& keyValues,
                 std::string_view resultField);
  /// Values of several result fields (';'-separated); empty when no row matches.
  std::vector<Variant> LookupValues(std::string_view keyFields,
                                    const std::vector<Variant>& keyValues,
                                    std::string_view resultFields);

  // ---- reading other rows ---------------------------------------------------
  /// The value of `field` in visible row recNo (1..RecordCount()) without
  /// moving: no scroll or data-source events, the current row and the state
  /// stay. recNo == RecNo() reads the current row (the edit buffer while
  /// editing, 0 while inserting); a calculated field is computed for that row
  /// as by TRowReader. EDatabaseError "Record not found" when out of range.
  Variant RowValue(int recNo, const TField& field);
  Variant RowValue(int recNo, std::string_view fieldName);
  /// True while a TRowReader is reading a row of this dataset.
  bool ReadingRow() const;

  // ---- editing --------------------------------------------------------------
  /// Inserts before the current row.
  void Insert();
  void Append();
  /// On an empty dataset inserts instead. EDatabaseError "Cannot modify a read-only dataset" when !CanModify.
  void Edit();
  /// EAbort or an error from BeforePost leaves the row in dsEdit/dsInsert.
  void Post();
  void Cancel();
  void Delete();
  /// Posts a modified row in dsEdit/dsInsert, cancels an untouched one.
  void CheckBrowseMode();
  /// A field was given a new value since Edit/Insert (OnNewRecord's defaults and an
  /// assignment of the value a field holds do not count).
  bool Modified() const;
  /// In dsInsert, the row as it stands becomes its starting values (NewRecordValue): the
  /// defaults an editor prepared after the insert are not the user's changes. Nothing otherwise.
  void MarkNewRecordValues();
  virtual bool CanModify() const;
  /// Appends and posts a row with the values in field order (Null-padded).
  void AppendRecord(const std::vector<Variant>& values);

  // ---- filter ---------------------------------------------------------------
  /// Expression over fields: = <> < > <= >=, AND OR NOT, parentheses, 'text'
  /// (a trailing * matches a prefix unless foNoPartialCompare), numbers, NULL.
  const std::string& Filter() const;
  /// Throws EDatabaseError on a malformed expression (when Filtered).
  void SetFilter(std::string expr);
  bool Filtered() const;
  void SetFiltered(bool on);
  TFilterOptions FilterOptions = 0;
  TFilterRecordEvent OnFilterRecord;
  /// Re-evaluates the filter (after OnFilterRecord's criteria changed).
  void Refilter();

  // ---- data-aware controls --------------------------------------------------
  void DisableControls();
  /// At the last matching call the data sources hear one data change.
  void EnableControls();
  bool ControlsDisabled() const;

  // ---- cached updates -------------------------------------------------------
  bool CachedUpdates() const;
  /// Switching off on an open dataset drops the pending changes.
  void SetCachedUpdates(bool on);
  /// A posted insert, change or delete not yet committed to the cache.
  bool UpdatesPending() const;
  /// Posts a pending edit, then writes every pending change in the order made;
  /// all or nothing: on failure the database and the cache are as before.
  /// Changes stay pending until CommitUpdates.
  void ApplyUpdates();
  /// Forgets the pending changes: the current values become the old ones.
  void CommitUpdates();
  /// Undoes every pending change (deleted rows come back, inserted ones go).
  void CancelUpdates();
  /// Undoes the pending change of the current row.
  void RevertRecord();
  TUpdateStatus UpdateStatus() const;

  // ---- events ---------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
  TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforePost, AfterPost;
  TDataSetNotifyEvent BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
  TDataSetNotifyEvent BeforeScroll, AfterScroll, OnCalcFields;

  /// Message with the component's Name in front ("Q_X: text").
  std::string Qualify(std::string_view text) const;

  /// Data sources linked to this dataset.
  const std::vector<TDataSource*>& DataSources() const;

 protected:
  TDataSet();

  /// A result column for SetResult.
  struct TColumnDef {
    std::string name;
    TFieldType type = TFieldType::ftUnknown;  ///< ftUnknown: inferred from the values
    int size = 0;
  };
  /// Fills the buffer: SetResult, or BeginResult, rows put in ResultRows(), EndResult.
  virtual void OpenCursor() = 0;
  virtual void CloseCursor() {}
  /// True when an open dataset's definition changed (Open then reopens).
  virtual bool Stale() const { return false; }
  /// Puts up to n more rows in ResultRows(); false once the source has none
  /// left. Called only after EndResult(true), until it returns false.
  virtual bool FetchRows(std::size_t n);
  /// The whole result at once; values row-major, columns.size() per row.
  void SetResult(std::vector<TColumnDef> columns, std::vector<Variant> values);
  void BeginResult(const std::vector<TColumnDef>& columns);
  /// The store rows are put in (RowStore.h): after BeginResult, and by FetchRows.
  RowStore& ResultRows();
  /// Binds the fields to the columns and gives the values their fields' types
  /// (a column of no declared type takes the type of its first value not
  /// null in the rows put so far), unless BindResult did; `more`: FetchRows has the rest.
  void EndResult(bool more = false);
  /// Binds as EndResult does, before the rest of the rows are put (they then
  /// take their fields' types as they come). whole: for a store of no rows
  /// yet, each column's numbers held as whole numbers (RowStore::SetTypes).
  void BindResult(const std::uint8_t* whole);
  /// Writes changes: each posted change when not cached, all pending ones at
  /// ApplyUpdates. Throw to refuse; the cache then stays as it was.
  virtual void ApplyChanges(const std::vector<TRowChange>& changes);
  /// The new (old = false) or old value of a data field in a change; Null when absent.
  static Variant ChangeValue(const TRowChange& change, const TField& field, bool old);
  /// The same, read where the change holds it; nullptr for Null.
  static const Variant* ChangeValueAt(const TRowChange& change, const TField& field, bool old);
  /// Removes every row, pending changes included (stays open).
  void ClearRows();

 private:
  friend class TField;
  friend class TDataSource;
  friend class TRowReader;
  friend struct DataSetOps;
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// While it lives, every field of the dataset (Value, AsX, Text, DisplayText,
/// OnGetText, OldValue) reads visible row recNo instead of the current row;
/// nothing moves and no event fires. recNo == RecNo() reads the current row
/// (the edit buffer while editing; 0 is the current row while inserting).
/// Calculated fields of another row are computed at construction by
/// OnCalcFields (in dsCalcFields) on a buffer of their own. Readers nest.
/// While one lives, moving, editing, posting, filtering or closing the dataset
/// throws EDatabaseError. EDatabaseError "Record not found" when recNo is out of range.
class TRowReader {
 public:
  TRowReader(TDataSet& ds, int recNo);
  ~TRowReader();
  TRowReader(const TRowReader&) = delete;
  TRowReader& operator=(const TRowReader&) = delete;

 private:
  TDataSet& m_ds;
  std::int64_t m_savedProbe;
  std::vector<Variant> m_savedCalc;
};

using TDataChangeEvent = std::function<void(TDataSource&, TField* field)>;
using TDataSourceNotifyEvent = std::function<void(TDataSource&)>;

/// A control's link to a data source. The data source tells every link of
/// data changes, state changes and posts (UpdateData, before the data source's
/// own events), so several controls and the form's handlers all hear them.
/// Either the link or the data source may be destroyed first.
class TDataLink {
 public:
  TDataLink() = default;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  virtual ~TDataLink();

  TDataSource* DataSource() const { return m_source; }
  /// Leaves the previous data source and registers with the new one (nullptr: none).
  void SetDataSource(TDataSource* source);
  /// nullptr without a data source or dataset.
  TDataSet* DataSet() const;
  /// The dataset is open.
  bool Active() const;
  /// The dataset is in dsEdit or dsInsert.
  bool Editing() const;

 protected:
  /// field is the changed field, or nullptr for a scroll, open or whole-row
  /// change; not heard while the data source is disabled.
  virtual void DataChanged(TField* field) { (void)field; }
  virtual void StateChanged() {}
  /// At the start of Post: write pending edits to the fields (throw to refuse the post).
  virtual void UpdateData() {}
  /// Whether DataChanged is called (it is by default): a link with nothing to
  /// do on a data change turns it off, and a data source none of whose links
  /// hear it tells only its own OnDataChange.
  void SetHearsDataChanges(bool hears);
  bool HearsDataChanges() const { return m_hears; }

 private:
  friend class TDataSource;
  TDataSource* m_source = nullptr;
  bool m_hears = true;
};

class TDataSource {
 public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;
  ~TDataSource();

  std::string Name;
  bool AutoEdit = true;
  bool Enabled = true;
  /// field is the changed field, or nullptr for a scroll, open or whole-row change.
  TDataChangeEvent OnDataChange;
  TDataSourceNotifyEvent OnStateChange;
  /// Called at the start of Post, after every link's UpdateData.
  TDataSourceNotifyEvent OnUpdateData;

  TDataSet* DataSet() const { return m_dataSet; }
  void SetDataSet(TDataSet* dataSet);
  /// dsInactive without a dataset.
  TDataSetState State() const;
  /// Puts the dataset in dsEdit when AutoEdit and browsing.
  void Edit();
  /// The registered links, in registration order.
  const std::vector<TDataLink*>& DataLinks() const { return m_links; }

 private:
  friend class TDataSet;
  friend class TDataLink;
  friend struct DataSetOps;
  /// Links first, then the event; a link removed meanwhile is skipped.
  /// Not heard while !Enabled unless `always`.
  void NotifyDataChange(TField* field, bool always = false);
  void NotifyStateChange();
  void NotifyUpdateData();
  bool Linked(const TDataLink* link) const;
  TDataSet* m_dataSet = nullptr;
  std::vector<TDataLink*> m_links;
  /// Counts the changes of m_links: a notification looks a link up again only after one.
  unsigned long long m_linksVersion = 0;
  /// The links of m_links that hear data changes, in the same order.
  std::vector<TDataLink*> m_hearers;
};

}  // namespace platform::db
