<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Application</name>
    <message>
        <source>不明なエラーが発生しました</source>
        <translation>An unknown error occurred.</translation>
    </message>
</context>
<context>
    <name>Autostart</name>
    <message>
        <source>フォルダ %1 を作成できません: 同じ名前のファイルがあります</source>
        <translation>Cannot create the folder %1: a file of that name is in the way.</translation>
    </message>
    <message>
        <source>フォルダ %1 を作成できません: %2</source>
        <translation>Cannot create the folder %1: %2.</translation>
    </message>
    <message>
        <source>%1 を作成できません: 実行ファイルのパス %2 は UTF-8 でないため、UTF-8 のデスクトップ項目には書けません</source>
        <translation>Cannot create %1: the program&apos;s path %2 is not UTF-8, so it cannot be written into a desktop entry, which is UTF-8.</translation>
    </message>
    <message>
        <source>ファイル %1 を削除できません: %2</source>
        <translation>Cannot delete the file %1: %2.</translation>
    </message>
</context>
<context>
    <name>FeedAddress</name>
    <message>
        <source>アドレスがありません</source>
        <translation>No address</translation>
    </message>
    <message>
        <source>空白は使えません</source>
        <translation>Spaces are not allowed</translation>
    </message>
    <message>
        <source>アドレスではありません</source>
        <translation>Not an address</translation>
    </message>
    <message>
        <source>他のコンピュータのファイルは使えません</source>
        <translation>Files on other computers cannot be used</translation>
    </message>
    <message>
        <source>ファイルのパスがありません</source>
        <translation>No file path</translation>
    </message>
    <message>
        <source>http、https、file のアドレスだけが使えます</source>
        <translation>Only http, https and file addresses can be used</translation>
    </message>
    <message>
        <source>ホスト名がありません</source>
        <translation>No host name</translation>
    </message>
</context>
<context>
    <name>FeedCache</name>
    <message>
        <source>キャッシュのフォルダがありません</source>
        <translation>No cache folder</translation>
    </message>
    <message>
        <source>フォルダ %1 を作成できません: %2</source>
        <translation>Cannot create the folder %1: %2</translation>
    </message>
</context>
<context>
    <name>FeedFetch</name>
    <message>
        <source>%1 MiB を超えています</source>
        <translation>Larger than %1 MiB</translation>
    </message>
    <message>
        <source>%1 バイトを超えています</source>
        <translation>Larger than %1 bytes</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1間応答がありません</source>
        <translation>No response for %1</translation>
    </message>
    <message>
        <source>%1で終わりませんでした</source>
        <translation>Not finished within %1</translation>
    </message>
    <message>
        <source>HTTP %1 (転送先がありません)</source>
        <translation>HTTP %1 (no redirect target)</translation>
    </message>
    <message>
        <source>304 変更なし</source>
        <translation>304 Not modified</translation>
    </message>
    <message>
        <source>転送が %1 回を超えました</source>
        <translation>More than %1 redirects</translation>
    </message>
    <message>
        <source>%1: への転送は拒否しました</source>
        <translation>Refused a redirect to %1:</translation>
    </message>
    <message>
        <source>https から http への転送は拒否しました</source>
        <translation>Refused a redirect from https to http</translation>
    </message>
    <message>
        <source>接続を拒否されました</source>
        <translation>Connection refused</translation>
    </message>
    <message>
        <source>接続が途中で切れました</source>
        <translation>Connection closed early</translation>
    </message>
    <message>
        <source>TLS の接続に失敗しました: %1</source>
        <translation>TLS connection failed: %1</translation>
    </message>
    <message>
        <source>証明書を検証できません: %1</source>
        <translation>Cannot verify the certificate: %1</translation>
    </message>
    <message>
        <source>プロキシ: %1</source>
        <translation>Proxy: %1</translation>
    </message>
    <message>
        <source>通常のファイルではありません</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>ファイルを読みました</source>
        <translation>File read</translation>
    </message>
    <message>
        <source>ホスト %1 が見つかりません</source>
        <translation>The host %1 was not found</translation>
    </message>
</context>
<context>
    <name>FeedReader</name>
    <message>
        <source>フィードが空です</source>
        <translation>The feed is empty</translation>
    </message>
    <message>
        <source>フィードではありません</source>
        <translation>Not a feed</translation>
    </message>
    <message>
        <source>フィードではありません (HTML)</source>
        <translation>Not a feed (HTML)</translation>
    </message>
    <message>
        <source>XMLが壊れています (行 %1)</source>
        <translation>Broken XML (line %1)</translation>
    </message>
    <message>
        <source>エンティティ宣言があるため読みません</source>
        <translation>Not read: it declares entities</translation>
    </message>
    <message>
        <source>記事がありません</source>
        <translation>No items</translation>
    </message>
</context>
<context>
    <name>FeedService</name>
    <message>
        <source>前回の取得分</source>
        <translation>From the last fetch</translation>
    </message>
    <message>
        <source>フィード %1: 回復しました (%2)</source>
        <translation>Feed %1: recovered (%2)</translation>
    </message>
    <message>
        <source>フィード %1: %2</source>
        <translation>Feed %1: %2</translation>
    </message>
</context>
<context>
    <name>FeedWorker</name>
    <message>
        <source>%1 (キャッシュに書けません: %2)</source>
        <translation>%1 (cannot write the cache: %2)</translation>
    </message>
</context>
<context>
    <name>FileWrite</name>
    <message>
        <source>%1 は他のユーザーのリンクなので、たどりません</source>
        <translation>%1 is another user&apos;s link, so it is not followed</translation>
    </message>
    <message>
        <source>リンク %1 を読めません</source>
        <translation>Cannot read the link %1</translation>
    </message>
    <message>
        <source>%1 をたどれません</source>
        <translation>Cannot follow %1</translation>
    </message>
    <message>
        <source>%1 はフォルダです</source>
        <translation>%1 is a folder</translation>
    </message>
    <message>
        <source>%1 は通常のファイルではありません</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>リンク %1 を置き換えられません</source>
        <translation>Cannot replace the link %1</translation>
    </message>
    <message>
        <source>%1 を作成できません</source>
        <translation>Cannot create %1</translation>
    </message>
    <message>
        <source>%1 を書き込み用に開けません</source>
        <translation>Cannot open %1 for writing</translation>
    </message>
    <message>
        <source>%1 を調べられません</source>
        <translation>Cannot examine %1</translation>
    </message>
    <message>
        <source>%1 をロックできません</source>
        <translation>Cannot lock %1</translation>
    </message>
    <message>
        <source>フォルダ %1 をディスクに書き出せません</source>
        <translation>Cannot flush the folder %1 to disk</translation>
    </message>
    <message>
        <source>フォルダ %1 に一時ファイルを作成できません</source>
        <translation>Cannot create a temporary file in the folder %1</translation>
    </message>
    <message>
        <source>%1 の許可属性を設定できません</source>
        <translation>Cannot set the permissions of %1</translation>
    </message>
    <message>
        <source>%1 に書き込めません</source>
        <translation>Cannot write to %1</translation>
    </message>
    <message>
        <source>%1 をディスクに書き出せません</source>
        <translation>Cannot flush %1 to disk</translation>
    </message>
    <message>
        <source>%1 を閉じられません</source>
        <translation>Cannot close %1</translation>
    </message>
    <message>
        <source>%1 を新しい内容で置き換えられません</source>
        <translation>Cannot replace %1 with the new content</translation>
    </message>
    <message>
        <source>%1 を読み込めません</source>
        <translation>Cannot read %1</translation>
    </message>
    <message>
        <source>%1 を新しい長さに切り詰められません</source>
        <translation>Cannot truncate %1 to its new length</translation>
    </message>
    <message>
        <source>ファイル %1 を保存できません: %2</source>
        <translation>Cannot save the file %1: %2.</translation>
    </message>
    <message>
        <source>%1 が読める大きさを超えます</source>
        <translation>%1 would grow beyond the size that can be read</translation>
    </message>
    <message>
        <source>フォルダ %1 は他のユーザーのリンクです</source>
        <translation>The folder %1 is another user&apos;s link</translation>
    </message>
    <message>
        <source>フォルダ %1: %2</source>
        <translation>Folder %1: %2</translation>
    </message>
    <message>
        <source>フォルダ %1 は他のユーザーのものです</source>
        <translation>The folder %1 belongs to another user</translation>
    </message>
    <message>
        <source>フォルダ %1 は他のユーザーも書き込めます</source>
        <translation>Other users can write to the folder %1</translation>
    </message>
</context>
<context>
    <name>FollowNotice</name>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙなし</source>
        <translation>Message file missing</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙを読めません</source>
        <translation>Cannot read the message file</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>情報</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>MessageFile</name>
    <message>
        <source>%1 は通常のファイルではないため、メッセージファイルとして読み込めません</source>
        <translation>%1 is not a regular file, so it cannot be read as a message file.</translation>
    </message>
    <message>
        <source>ファイル %1 は %2 バイトあり、読み込める大きさ (%3 バイト) を超えているため保存できません</source>
        <translation>The file %1 has %2 bytes, more than can be read (%3 bytes), so it cannot be saved.</translation>
    </message>
    <message>
        <source>ファイル %1 は %2 バイトあり、読み込める大きさ (%3 バイト) を超えているため読み込めません</source>
        <translation>The file %1 has %2 bytes, more than can be read (%3 bytes), so it cannot be read.</translation>
    </message>
    <message>
        <source>ファイル %1 の %2 行目は %3 バイトあり、1 行に読み込める長さ (%4 バイト) を超えているため保存できません</source>
        <translation>Line %2 of the file %1 has %3 bytes, more than a line can hold (%4 bytes), so the file cannot be saved.</translation>
    </message>
    <message>
        <source>ファイル %1 の %2 行目は %3 バイトあり、1 行に読み込める長さ (%4 バイト) を超えているため読み込めません</source>
        <translation>Line %2 of the file %1 has %3 bytes, more than a line can hold (%4 bytes), so the file cannot be read.</translation>
    </message>
    <message>
        <source>ファイル %1 を開けません: %2</source>
        <translation>Cannot open the file %1: %2.</translation>
    </message>
    <message>
        <source>ファイル %1 を読み込めません: %2</source>
        <translation>Cannot read the file %1: %2.</translation>
    </message>
    <message>
        <source>ファイル %1 は読み込める大きさ (%2 バイト) を超えているため読み込めません</source>
        <translation>The file %1 is larger than can be read (%2 bytes), so it cannot be read.</translation>
    </message>
</context>
<context>
    <name>MessageFileFollow</name>
    <message>
        <source>ﾌｧｲﾙ %1 には UTF-8 として正しくないﾊﾞｲﾄが %2 個あります。そのﾊﾞｲﾄは変えずに保存します</source>
        <translation>The file %1 has %2 bytes that are not valid UTF-8. They are saved unchanged.</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ %1 は UTF-8 として正しく読めました</source>
        <translation>The file %1 now reads as valid UTF-8.</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙ %1 がなくなりました。表示中のﾒｯｾｰｼﾞはそのまま残し、ﾌｧｲﾙが戻ったら読み直します</source>
        <translation>The message file %1 is gone. The messages shown stay, and the file is read again when it is back.</translation>
    </message>
    <message>
        <source>%1。表示中のﾒｯｾｰｼﾞはそのまま残し、読めるようになったら読み直します</source>
        <translation>%1 The messages shown stay, and the file is read again once it can be read.</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙ %1 が戻りました。読み直しています</source>
        <translation>The message file %1 is back. Reading it again.</translation>
    </message>
</context>
<context>
    <name>MessageFollower</name>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙが変更されたら読み直す(&amp;W)</source>
        <translation>Reload the message file &amp;when it changes</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙ %1 が他のﾌﾟﾛｸﾞﾗﾑで変更されました。
編集中のﾒｯｾｰｼﾞは保存されていません。</source>
        <translation>The message file %1 was changed by another program.
Your edits to the messages are not saved.</translation>
    </message>
    <message>
        <source>編集を残す(&amp;K)</source>
        <translation>&amp;Keep my edits</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙの内容にする(&amp;F)</source>
        <translation>Reload from &amp;file</translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message>
        <source>この名前や値は読み返せません</source>
        <translation>This name or value would not read back the same</translation>
    </message>
</context>
<context>
    <name>SettingsColorPage</name>
    <message>
        <source>色の設定</source>
        <translation>Colors</translation>
    </message>
    <message>
        <source>全体の背景色(&amp;G)...</source>
        <translation>Back&amp;ground...</translation>
    </message>
    <message>
        <source>ボタンの背景色(&amp;P)...</source>
        <translation>Button &amp;panel...</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞの背景色(&amp;M)...</source>
        <translation>&amp;Message panel...</translation>
    </message>
    <message>
        <source>デフォルト(&amp;S)</source>
        <translation>&amp;Default</translation>
    </message>
</context>
<context>
    <name>SettingsFeedPage</name>
    <message>
        <source>ﾌｨｰﾄﾞ</source>
        <translation>Feeds</translation>
    </message>
    <message>
        <source>ﾌｨｰﾄﾞのｱﾄﾞﾚｽ</source>
        <translation>Feed addresses</translation>
    </message>
    <message>
        <source>追加(&amp;D)</source>
        <translation>A&amp;dd</translation>
    </message>
    <message>
        <source>ｱﾄﾞﾚｽ</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>状態</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>変更(&amp;E)</source>
        <translation>R&amp;eplace</translation>
    </message>
    <message>
        <source>削除(&amp;X)</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>取得間隔の設定</source>
        <translation>Fetch interval</translation>
    </message>
    <message>
        <source>分</source>
        <translation>min</translation>
    </message>
    <message>
        <source>記事数の設定</source>
        <translation>Headlines</translation>
    </message>
    <message>
        <source>件/ﾌｨｰﾄﾞ</source>
        <translation>per feed</translation>
    </message>
    <message>
        <source>行頭に[ﾌｨｰﾄﾞ名]を付ける(&amp;T)</source>
        <translation>Begin with the [feed &amp;title]</translation>
    </message>
    <message>
        <source>表示するﾒｯｾｰｼﾞ</source>
        <translation>Messages shown</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙ(&amp;M)</source>
        <translation>&amp;Message file</translation>
    </message>
    <message>
        <source>ﾌｨｰﾄﾞ(&amp;F)</source>
        <translation>&amp;Feeds</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙとﾌｨｰﾄﾞ(&amp;B)</source>
        <translation>&amp;Both</translation>
    </message>
    <message>
        <source>ﾌｨｰﾄﾞのｱﾄﾞﾚｽにできません: %1</source>
        <translation>Cannot use this as a feed address: %1</translation>
    </message>
    <message>
        <source>このﾌｨｰﾄﾞはすでにあります: %1</source>
        <translation>This feed is already in the list: %1</translation>
    </message>
</context>
<context>
    <name>SettingsFormatPage</name>
    <message>
        <source>ﾒｯｾｰｼﾞの書式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>ﾌｫﾝﾄの指定(&amp;F)...</source>
        <translation>Message &amp;font...</translation>
    </message>
    <message>
        <source>３Ｄ文字の設定</source>
        <translation>3-D lettering</translation>
    </message>
    <message>
        <source>文字に影を付ける(&amp;H)</source>
        <translation>S&amp;hadowed letters</translation>
    </message>
    <message>
        <source>凹文字(&amp;D)</source>
        <translation>&amp;Sunken</translation>
    </message>
    <message>
        <source>凸文字(&amp;U)</source>
        <translation>&amp;Raised</translation>
    </message>
    <message>
        <source>影の色(&amp;C)...</source>
        <translation>Shadow &amp;color...</translation>
    </message>
    <message>
        <source>デフォルト(&amp;S)</source>
        <translation>&amp;Default</translation>
    </message>
</context>
<context>
    <name>SettingsMessagePage</name>
    <message>
        <source>ﾒｯｾｰｼﾞの編集</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>TXTﾌｧｲﾙの指定・編集</source>
        <translation>Message file</translation>
    </message>
    <message>
        <source>参照(&amp;R)...</source>
        <translation>B&amp;rowse...</translation>
    </message>
    <message>
        <source>保存(&amp;S)...</source>
        <translation>&amp;Save...</translation>
    </message>
    <message>
        <source>文字ｺｰﾄﾞ(&amp;E)</source>
        <translation>&amp;Encoding</translation>
    </message>
    <message>
        <source>自動</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source> 「%1」</source>
        <translation> &quot;%1&quot;</translation>
    </message>
    <message>
        <source>  ほか %1 文字
</source>
        <translation>  and %1 more
</translation>
    </message>
    <message>
        <source>次の文字はシフトJISで表せません。保存すると、ファイルとエディタのこれらの文字はすべて「?」になります。

%1
このまま保存しますか?</source>
        <translation>The following characters cannot be written in Shift-JIS. Saving turns each of them into &quot;?&quot; in the file and in the editor.

%1
Save anyway?</translation>
    </message>
    <message>
        <source>%1 は通常のファイルではないため、メッセージファイルとして保存できません</source>
        <translation>%1 is not a regular file, so the messages cannot be saved to it.</translation>
    </message>
    <message>
        <source>ファイル名 %1 はシフトJISで表せないため、起動時に読み込むファイルとして記録できません</source>
        <translation>The file name %1 cannot be written in Shift-JIS, so it cannot be kept as the file to read at startup.</translation>
    </message>
</context>
<context>
    <name>SettingsOtherPage</name>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>ﾌﾟﾛｸﾞﾗﾑ起動と同時にｽｸﾛｰﾙ･ﾒｯｾｰｼﾞをｽﾀｰﾄ(&amp;A)</source>
        <translation>Start scrolling &amp;automatically at startup</translation>
    </message>
    <message>
        <source>ﾛｸﾞｲﾝ時にﾌﾟﾛｸﾞﾗﾑを起動(&amp;L)</source>
        <translation>Start the program at &amp;login</translation>
    </message>
    <message>
        <source>ﾏｳｽをﾒｯｾｰｼﾞに重ねている間はｽｸﾛｰﾙを止める(&amp;P)</source>
        <translation>&amp;Pause while the mouse is over the text</translation>
    </message>
</context>
<context>
    <name>SettingsSpeedPage</name>
    <message>
        <source>ｽｸﾛｰﾙの速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞ表示周期の設定</source>
        <translation>Step interval</translation>
    </message>
    <message>
        <source>msec</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞ移動距離の設定</source>
        <translation>Step size</translation>
    </message>
    <message>
        <source>dot</source>
        <translation>px</translation>
    </message>
    <message>
        <source>行間表示ｳｪｲﾄの設定</source>
        <translation>Pause between lines</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>バージョン情報</source>
        <translation>About</translation>
    </message>
    <message>
        <source>ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ for Windows</source>
        <translation>Rumiku Scroll Message for Windows</translation>
    </message>
</context>
<context>
    <name>TFontChooser</name>
    <message>
        <source>フォント</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>太字(&amp;B)</source>
        <translation>&amp;Bold</translation>
    </message>
    <message>
        <source>斜体(&amp;I)</source>
        <translation>&amp;Italic</translation>
    </message>
    <message>
        <source>下線(&amp;U)</source>
        <translation>&amp;Underline</translation>
    </message>
    <message>
        <source>取り消し線(&amp;K)</source>
        <translation>Stri&amp;keout</translation>
    </message>
    <message>
        <source>色(&amp;C)...</source>
        <translation>&amp;Color...</translation>
    </message>
    <message>
        <source>フォント名(&amp;F):</source>
        <translation>&amp;Font:</translation>
    </message>
    <message>
        <source>サイズ(&amp;S):</source>
        <translation>&amp;Size:</translation>
    </message>
    <message>
        <source>文字飾り</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TFormPimMain</name>
    <message>
        <source>右ボタンクリックでポップアップメニューを表示します。</source>
        <translation>Right-click to open the popup menu.</translation>
    </message>
    <message>
        <source>スクロールの開始(&amp;T)</source>
        <translation>S&amp;tart scrolling</translation>
    </message>
    <message>
        <source>スクロールの停止(&amp;T)</source>
        <translation>S&amp;top scrolling</translation>
    </message>
    <message>
        <source> [実行中]</source>
        <translation> [Running]</translation>
    </message>
    <message>
        <source>このウィンドウマネージャーでは常に手前に表示できません（設定は保存されます）</source>
        <translation>This window manager cannot keep the window on top (the setting is kept)</translation>
    </message>
    <message>
        <source>ｽｸﾛｰﾙ速度を上げる</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>ｽｸﾛｰﾙ速度を下げる</source>
        <translation>Slower</translation>
    </message>
    <message>
        <source>元のｻｲｽﾞに戻す(&amp;R)</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>最小化(&amp;N)</source>
        <translation>Mi&amp;nimize</translation>
    </message>
    <message>
        <source>常に手前に表示(&amp;F)</source>
        <translation>Stay &amp;on top</translation>
    </message>
    <message>
        <source>ボタンを表示(&amp;B)</source>
        <translation>Show &amp;buttons</translation>
    </message>
    <message>
        <source>スクロールの？？／？？(&amp;T)</source>
        <translation>S&amp;tart/stop scrolling</translation>
    </message>
    <message>
        <source>スクロールのリセット(&amp;E)</source>
        <translation>R&amp;eset scrolling</translation>
    </message>
    <message>
        <source>水平文字列スクロール(&amp;1)</source>
        <translation>&amp;1 Horizontal line scrolling</translation>
    </message>
    <message>
        <source>水平１文字スクロール(&amp;2)</source>
        <translation>&amp;2 Horizontal character scrolling</translation>
    </message>
    <message>
        <source>１文字ずつ表示(&amp;3)</source>
        <translation>&amp;3 One character at a time</translation>
    </message>
    <message>
        <source>垂直文字列スクロール(&amp;4)</source>
        <translation>&amp;4 Vertical line scrolling</translation>
    </message>
    <message>
        <source>垂直１文字スクロール(&amp;5)</source>
        <translation>&amp;5 Vertical character scrolling</translation>
    </message>
    <message>
        <source>ランダムスクロール(&amp;6)</source>
        <translation>&amp;6 Random scrolling</translation>
    </message>
    <message>
        <source>設定(&amp;O)...</source>
        <translation>&amp;Settings...</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;A)...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>終了(&amp;C)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>記事を開く(&amp;L)</source>
        <translation>Open &amp;link</translation>
    </message>
    <message>
        <source>ｽｸﾛｰﾙ速度を上げる[%1]</source>
        <translation>Faster [%1]</translation>
    </message>
    <message>
        <source>ｽｸﾛｰﾙ速度を下げる[%1]</source>
        <translation>Slower [%1]</translation>
    </message>
</context>
<context>
    <name>TFormPimSet</name>
    <message>
        <source>ﾃｷｽﾄﾌｧｲﾙ(*.TXT)(*.[tT][xX][tT])</source>
        <translation>Text files (*.TXT)(*.[tT][xX][tT])</translation>
    </message>
    <message>
        <source>すべてのﾌｧｲﾙ(*.*)(*)</source>
        <translation>All files (*.*)(*)</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TIniFile</name>
    <message>
        <source>%1 に書き込めません: %2</source>
        <translation>Cannot write to %1: %2.</translation>
    </message>
    <message>
        <source>フォルダ %1 を作成できません: %2</source>
        <translation>Cannot create the folder %1: %2</translation>
    </message>
</context>
<context>
    <name>TestButton</name>
    <message>
        <source>ﾃｽﾄ表示開始(&amp;T)</source>
        <translation>Start &amp;test</translation>
    </message>
    <message>
        <source>ﾃｽﾄ表示停止(&amp;T)</source>
        <translation>Stop &amp;test</translation>
    </message>
</context>
</TS>
