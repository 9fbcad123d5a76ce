; Clipmint interface texts: Japanese
; Component.Property=Value; list items are separated by "||"; a value cannot contain "=".

[Messages]
MS_Error=エラー
MS_ErrorLib=ライブラリを読み込めません。
MS_NAStr=未設定
MS_VideoWidth=フレームの幅
MS_VideoHeight=フレームの高さ
MS_Info=確認
MS_InfoCancel=本当にキャンセルしますか？
MS_ReadyStr=準備完了
MS_NotVideo=動画ではありません: %1
MS_NoClip=先に開始点と終了点を設定してください。
MS_Progress=%1% · %2 フレーム
MS_Saved=%1 を保存しました
MS_SavedCancelled=キャンセル: %1 にはここまでのフレームが入っています
MS_SavedDetail=%1 フレーム、%2
MS_SizeImpossible=%1 x %2 ピクセルの GIF は作成できません（各辺 1～%3）。より小さいサイズを選んでください。
MS_SizeMemory=%1 x %2 ピクセルの GIF には約 %3 MiB の作業メモリが必要で、ここで許される %4 MiB（メモリの半分、最大 4 GiB）を超えます。より小さいサイズを選んでください。
MS_SizeRarelyRead=%1 x %2 ピクセルの GIF は多くのプログラムで開けません（一辺が %3 を超えています）。
MS_SaveNotFile=%1 に保存できません：フォルダー、デバイス、FIFO はファイルではありません。
MS_SaveFailed=%1 を書き込めません：%2

[FrmVideoToGif]
LabelLanguage.Caption=言語の切り替え
BtnSysMinSize.Hint=最小化
BtnSysClose.Hint=閉じる
BtnOpen.Caption=開く
BtnSave.Caption=GIF として保存
BtnHelp.Caption=ヘルプ
LabelVideo.Caption=元の動画
BtnPrvKeyFrame.Hint=前のキーフレーム（←キー）
BtnNextFrame.Hint=次のフレーム（Shift+→キー）
BtnNextKeyFrame.Hint=次のキーフレーム（→キー）
LabelWait.Caption=処理中です……
BtnCancel.Caption=キャンセル
LabelClip.Caption=範囲の切り出し
BtnSetStart.Caption=開始点に設定
BtnSetEnd.Caption=終了点に設定
LabelGif.Caption=GIF
LabelGifSize.Caption=サイズ
ComboBoxSize.Items=100%||50%||33%||25%||20%||カスタム
LabelGifWidth.Caption=幅
LabelGifHeight.Caption=高さ
RadioGroupResize.Items=引き伸ばし||縦横比維持||切り抜き
LabelGifSpeed.Caption=速度
ComboBoxSpeed.Items=50%||60%||70%||80%||90%||100%||110%||120%||130%||140%||150%||180%||200%
LabelGifLoop.Caption=ループ再生
CheckBoxBestQuality.Caption=最高画質
LabelGifFrame.Caption=フレーム
ComboBoxFrameCount.Items=元の動画||1/2||1/3||1/4||1/5||1/6||1/7||1/8||1/9||1/10
LabelGifColor.Caption=色数
ComboBoxColor.Items=4 色||8 色||16 色||32 色||64 色||128 色||256 色
LabelGifEstimate.Format=≈ %1 · %2 フレーム
LabelGifEstimate.HintFormat=推定 GIF：%1 バイト、%2 フレーム、%3 × %4 ピクセル、%5 秒
LabelGifEstimate.WholeVideoHint=動画全体（参考）：保存するにはクリップを指定してください。
LabelGifEstimate.RefusedCaption=作成できません
BtnMore.Caption=詳細
LabelMore.Caption=詳細設定
BtnMoreDone.Caption=完了
LabelCropAspect.Caption=切り抜き比率
ComboBoxCropAspect.Items=自由||動画||1:1||4:3||16:9||9:16
BtnCropReset.Caption=切り抜き解除
LabelCropRect.Caption=範囲
CropFields.Hint=切り抜き範囲（動画のピクセル）：左、上、幅、高さ。画面上をマウスでドラッグしても指定できます。
PM_English.Caption=英語
PM_Spanish.Caption=スペイン語
PM_German.Caption=ドイツ語
PM_Italian.Caption=イタリア語
PM_French.Caption=フランス語
PM_Chinese.Caption=中国語（簡体字）
PM_Japanese.Caption=日本語
OpenDialogVideo.Filter=動画ファイル|*.264;*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.DIVX;*.F4V;*.FLV;*.H264;*.H265;*.HEVC;*.M2TS;*.M2V;*.M4V;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.MTS;*.MXF;*.NSV;*.OGM;*.OGV;*.RM;*.RMVB;*.TP;*.TS;*.VOB;*.WEBM;*.WMV;*.Y4M;|すべてのファイル|*.*
SaveDialog1.Filter=GIF 画像 (*.gif)|*.gif
; Layout: every language sets it, so none inherits another one's room
BtnSave.Width=126
ComboBoxSize.Width=118
