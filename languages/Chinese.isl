; Clipmint interface texts: Chinese
; Component.Property=Value; list items are separated by "||"; a value cannot contain "=".

[Messages]
MS_Error=错误
MS_ErrorLib=无法加载解码库！
MS_NAStr=未设置
MS_VideoWidth=画面宽度
MS_VideoHeight=画面高度
MS_Info=提示
MS_InfoCancel=确定要取消吗？
MS_ReadyStr=就绪
MS_NotVideo=不是视频：%1
MS_NoClip=请先设置起点和终点。
MS_Progress=%1% · 已写入 %2 帧
MS_Saved=已保存 %1
MS_SavedCancelled=已取消：%1 含有目前已写入的帧
MS_SavedDetail=%1 帧，%2
MS_SizeImpossible=%1 x %2 像素的 GIF 无法生成（每边须在 1 到 %3 之间）；请选择更小的尺寸。
MS_SizeMemory=%1 x %2 像素的 GIF 约需 %3 MiB 工作内存，超过本机允许的 %4 MiB（内存的一半，最多 4 GiB）；请选择更小的尺寸。
MS_SizeRarelyRead=%1 x %2 像素的 GIF 在许多程序中无法打开（某边超过 %3）。
MS_SaveNotFile=无法保存到 %1：文件夹、设备或 FIFO 不是文件。
MS_SaveFailed=无法写入 %1：%2

[FrmVideoToGif]
LabelLanguage.Caption=切换语言
BtnSysMinSize.Hint=最小化
BtnSysClose.Hint=关闭
BtnOpen.Caption=打开视频
BtnSave.Caption=保存为 GIF
BtnHelp.Caption=帮助
LabelVideo.Caption=原始视频
BtnPrvKeyFrame.Hint=上一个关键帧（左方向键）
BtnNextFrame.Hint=下一帧（Shift+右方向键）
BtnNextKeyFrame.Hint=下一个关键帧（右方向键）
LabelWait.Caption=正在处理……
BtnCancel.Caption=取消
LabelClip.Caption=截取片段
BtnSetStart.Caption=设为起点
BtnSetEnd.Caption=设为终点
LabelGif.Caption=GIF
LabelGifSize.Caption=尺寸
ComboBoxSize.Items=100%||50%||33%||25%||20%||自定义
LabelGifWidth.Caption=宽度
LabelGifHeight.Caption=高度
RadioGroupResize.Items=拉伸||适应||裁剪
LabelGifSpeed.Caption=速度
ComboBoxSpeed.Items=50%||60%||70%||80%||90%||100%||110%||120%||130%||140%||150%||180%||200%
LabelGifLoop.Caption=循环播放
CheckBoxBestQuality.Caption=最佳质量
LabelGifFrame.Caption=帧数
ComboBoxFrameCount.Items=原始视频||1/2||1/3||1/4||1/5||1/6||1/7||1/8||1/9||1/10
LabelGifColor.Caption=颜色
ComboBoxColor.Items=4 色||8 色||16 色||32 色||64 色||128 色||256 色
LabelGifEstimate.Format=≈ %1 · %2 帧
LabelGifEstimate.HintFormat=预计 GIF：%1 字节，%2 帧，%3 × %4 像素，%5 秒
LabelGifEstimate.WholeVideoHint=整个视频，仅供参考：标记片段后才能保存。
LabelGifEstimate.RefusedCaption=无法生成
BtnMore.Caption=更多
LabelMore.Caption=更多选项
BtnMoreDone.Caption=完成
LabelCropAspect.Caption=裁剪比例
ComboBoxCropAspect.Items=自由||视频||1:1||4:3||16:9||9:16
BtnCropReset.Caption=取消裁剪
LabelCropRect.Caption=X、Y、宽、高
CropFields.Hint=裁剪区域（视频像素）：左、上、宽、高。也可以用鼠标在画面上拖出。
PM_English.Caption=英语
PM_Spanish.Caption=西班牙语
PM_German.Caption=德语
PM_Italian.Caption=意大利语
PM_French.Caption=法语
PM_Chinese.Caption=简体中文
PM_Japanese.Caption=日语
OpenDialogVideo.Filter=视频文件|*.264;*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.DIVX;*.F4V;*.FLV;*.H264;*.H265;*.HEVC;*.M2TS;*.M2V;*.M4V;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.MTS;*.MXF;*.NSV;*.OGM;*.OGV;*.RM;*.RMVB;*.TP;*.TS;*.VOB;*.WEBM;*.WMV;*.Y4M;|所有文件|*.*
SaveDialog1.Filter=GIF 图像 (*.gif)|*.gif
; Layout: every language sets it, so none inherits another one's room
BtnSave.Width=126
ComboBoxSize.Width=118
